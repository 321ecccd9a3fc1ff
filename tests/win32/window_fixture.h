#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

// A fresh MainWindow for each test, made and destroyed through the toolkit seam, and the
// means to drive it as a user would.

namespace z80::test {

class WindowTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static HWND window();
    static HWND control(int number);

    // Lets the window handle every message there is, through the toolkit's own wait, as
    // the event loop does (Tab handling included), and finish filling SourceView.
    static void handleMessages();

    // Real key strokes through the system's input queue; modifiers are virtual keys held
    // around key.
    static void pressKey(WORD key, std::initializer_list<WORD> modifiers = {});

    static std::string viewText();
};

}  // namespace z80::test
