#include "app/main_line.h"
#include "files/process_setup.h"

// The program takes no arguments; only its own path is passed on to the toolkit.
int main(int /*argc*/, char** argv) {
    // Before the toolkit opens anything: a closed standard stream must not become the
    // number of a FILE.txt that AutoSave writes, and a size limit must fail one save, not
    // end the window.
    z80::prepareProcessForFiles();
    return z80::runProgram(argv[0]);
}
