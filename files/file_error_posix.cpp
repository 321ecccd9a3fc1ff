/*
 * Words an errno value through strerror, copied into a string.
 */
#include <cstring>

#include "files/file_error.h"

namespace z80 {

std::string systemTextOf(int code) {
    return std::strerror(code);
}

}  // namespace z80
