#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "files/process_setup.h"

namespace z80 {

bool prepareProcessForFiles() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // The lowest free number is taken, and the ones below are open by now.
        int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        // A chroot may lack /dev; the root folder can be neither read nor written as a file.
        if (opened < 0) opened = ::open("/", O_RDONLY | O_DIRECTORY);
        if (opened == fd) continue;
        if (opened >= 0) ::close(opened);
        return false;
    }
    return true;
}

}  // namespace z80
