#pragma once

#include <map>
#include <string>

// What a folder holds, to compare whole in a test: nothing else may have changed or been
// left behind.

namespace z80::test {

// Each name with its content, or "-> target" for a link, "<fifo>" or "<folder>".
using Listing = std::map<std::string, std::string>;

// Makes each file readable for the check first, whatever its mode.
Listing listFolder(const std::string& path);

}  // namespace z80::test
