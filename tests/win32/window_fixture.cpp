/*
 * Opens a new main window for each test and drives it with real messages and key strokes. Setup
 * and teardown both pump messages until things are quiet and clear the event queue, so no event
 * passes from one test to the next. Key strokes are pumped the same way before pressKey returns,
 * so a test can check the result at once.
 */
#include "tests/win32/window_fixture.h"

#include <vector>

#include "app/event_queue.h"
#include "app/toolkit.h"
#include "app/win32/main_window.h"
#include "app/win32/source_view_fill.h"

namespace z80::test {

void WindowTest::SetUp() {
    clearEventQueue();
    toolkit::createMainWindow();
    ASSERT_NE(window(), nullptr);
    SetForegroundWindow(window());
    handleMessages();
}

void WindowTest::TearDown() {
    toolkit::destroyMainWindow();
    handleMessages();
    clearEventQueue();
}

HWND WindowTest::window() {
    return win32::windowOf(0);
}

HWND WindowTest::control(int number) {
    return win32::windowOf(number);
}

void WindowTest::handleMessages() {
    // Posted and input messages can trail each other by a moment under Wine: wait until
    // the queue has stayed empty for a while, and SourceView has its whole text.
    for (int quiet = 0; quiet < 5;) {
        // Five empty looks in a row, 10 ms apart, end the wait; one message or an unfinished fill
        // starts the count again.
        MSG message;
        if (win32::sourceViewFilling() || PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            toolkit::waitForMessages();
            quiet = 0;
        } else {
            Sleep(10);
            ++quiet;
        }
    }
}

// Shift+Tab becomes Shift down, Tab down, Tab up, Shift up, sent in one call. Input goes to the
// foreground window, which SetUp makes ours.
void WindowTest::pressKey(WORD key, std::initializer_list<WORD> modifiers) {
    std::vector<INPUT> inputs;
    auto add = [&](WORD k, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = k;
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (WORD m : modifiers) add(m, 0);
    add(key, 0);
    add(key, KEYEVENTF_KEYUP);
    for (WORD m : modifiers) add(m, KEYEVENTF_KEYUP);
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    handleMessages();
}

std::string WindowTest::viewText() {
    const HWND view = control(2);
    const int length = GetWindowTextLengthA(view);
    // One extra char for the terminating zero; the resize then cuts to the count really copied.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(view, text.data(), length + 1)));
    return text;
}

}  // namespace z80::test
