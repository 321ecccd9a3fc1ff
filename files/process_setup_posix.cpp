#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <limits>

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

std::size_t filesStillOpenable() {
    constexpr std::size_t kPlenty = std::numeric_limits<std::size_t>::max() / 2;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur > (1u << 20))
        return kPlenty;
    // Those open now: listed in /proc where there is one (less the one listing it), else
    // asked of every number below the limit.
    std::size_t open = 0;
    if (DIR* const fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds))
            if (entry->d_name[0] != '.') ++open;
        ::closedir(fds);
        open = open > 0 ? open - 1 : 0;
    } else {
        for (int fd = 0; static_cast<rlim_t>(fd) < limit.rlim_cur; ++fd)
            if (::fcntl(fd, F_GETFD) >= 0) ++open;
    }
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    return most > open ? most - open : 0;
}

bool standardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace z80
