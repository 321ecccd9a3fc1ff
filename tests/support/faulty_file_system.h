#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

// A folder served through FUSE by tests/support/faulty_fs.py with the faults of real
// media (a read that fails part way, no chmod, a read that waits). Needs /dev/fuse, the
// right to mount, and Debian's python3-fusepy: where one is missing, mounted() is false
// and whyNot() says which, for the test to skip with. A case that mounts one has "OnFuse"
// in its name: the build labels it root, not unit (tests/support/label_fuse_cases.cmake).

namespace z80::test {

class FaultyFileSystem {
  public:
    explicit FaultyFileSystem(const std::vector<std::string>& options);
    ~FaultyFileSystem();
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }

    // A path in the mounted folder, and beside the folder (where the gate files are).
    std::string file(const std::string& name) const { return dir_.file("mnt/" + name); }
    std::string outside(const std::string& name) const { return dir_.file(name); }

  private:
    TempDir dir_;
    pid_t server_ = -1;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace z80::test
