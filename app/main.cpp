#include "app/main_line.h"

// The program takes no arguments; only its own path is passed on to the toolkit.
int main(int /*argc*/, char** argv) {
    return z80::runProgram(argv[0]);
}
