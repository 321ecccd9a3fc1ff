// The window tests run on the thread that starts the toolkit, as the program does: OLE
// is started once for the whole run, and each test opens and destroys its own window.

#include <gtest/gtest.h>

#include "app/toolkit.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!z80::toolkit::startToolkit(argv[0])) return 1;
    const int result = RUN_ALL_TESTS();
    z80::toolkit::stopDragDropService();
    z80::toolkit::stopToolkit();
    return result;
}
