#include "files/process_setup.h"

namespace z80 {

bool prepareProcessForFiles() {
    return true;
}

}  // namespace z80
