/*
 * Runs a Python FUSE server as a child process and mounts its file system for tests. The
 * constructor starts the server, then polls until the mount appears, the server exits or 20
 * seconds pass; it ends with mounted_ set or a reason in whyNot_. The destructor unmounts first
 * and then waits for the server, because the server ends once its file system is gone.
 */
#include "tests/support/faulty_file_system.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace z80::test {
namespace {

dev_t deviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

FaultyFileSystem::FaultyFileSystem(const std::vector<std::string>& options) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot_ = "FUSE is not available here (no usable /dev/fuse)";
        return;
    }
    std::filesystem::create_directory(dir_.path() / "back");
    std::filesystem::create_directory(dir_.path() / "mnt");
    const std::string log = outside("server.log");
    std::vector<std::string> arguments = {"/usr/bin/python3", Z80_FAULTY_FS, outside("back"),
                                          outside("mnt")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, so that vector must not change from here until
    // the spawn.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This must follow the open: it copies descriptor 1, by then the log, so error output lands
    // there too and can go into whyNot_.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&server_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        server_ = -1;
        whyNot_ = "cannot start /usr/bin/python3";
        return;
    }
    const dev_t outer = deviceOf(outside("back"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // A mounted file system has a device number of its own, so mnt differs from back once the
        // mount is up.
        if (deviceOf(outside("mnt")) != outer) {
            mounted_ = true;
            return;
        }
        int status = 0;
        // A match means the server has exited and been reaped; resetting server_ keeps the
        // destructor from waiting for it.
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            whyNot_ = "the FUSE file system did not mount: " + readFile(log);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    whyNot_ = "the FUSE file system did not mount in time";
}

FaultyFileSystem::~FaultyFileSystem() {
    const std::string mountPoint = outside("mnt");
    if (mounted_ && ::geteuid() == 0) {
        ::umount2(mountPoint.c_str(), MNT_DETACH);
    } else if (mounted_) {
        // Mounted through the set-user-id fusermount, which alone may take it down.
        const char* argv[] = {"fusermount", "-u", "-z", mountPoint.c_str(), nullptr};
        pid_t helper = -1;
        int status = 0;
        if (posix_spawnp(&helper, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) ==
            0)
            ::waitpid(helper, &status, 0);
    }
    if (server_ > 0) {
        // Unmounted, the server ends by itself; one that hangs is ended here.
        int status = 0;
        // 250 rounds of 20 ms give the server 5 seconds. If the loop has already reaped it, the
        // waitpid() below returns -1, not 0, and no signal goes to a process number that may be in
        // use again.
        for (int i = 0; i < 250 && ::waitpid(server_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::waitpid(server_, &status, WNOHANG) == 0) {
            ::kill(server_, SIGKILL);
            ::waitpid(server_, &status, 0);
        }
    }
}

}  // namespace z80::test
