// The main line's table on the Win32 window: real controls, SourceView's OLE drop target
// driven the way OLE drives it.

#include <windows.h>

#include <cctype>

#include "app/event_queue.h"
#include "app/toolkit.h"
#include "app/win32/file_drop_target.h"
#include "app/window_layout.h"
#include "files/wide_text_win32.h"
#include "tests/app/main_line_driver.h"
#include "tests/win32/drop_blocks.h"
#include "tests/win32/window_fixture.h"

namespace z80::test {
namespace {

// The window fixture's means of driving the window, without a test of its own.
struct Window : WindowTest {
    using WindowTest::control;
    using WindowTest::handleMessages;
    using WindowTest::pressKey;
    using WindowTest::viewText;
    using WindowTest::window;
};

// Drives the real window with the messages a user's actions would cause. It keeps no state of its
// own: controls are looked up on each call, since SourceView may have given way to a fresh control
// in between.
class Win32Driver final : public MainLineDriver {
  public:
    void openWindow() override {
        clearEventQueue();
        toolkit::createMainWindow();
        SetForegroundWindow(Window::window());
        Window::handleMessages();
    }
    // OLE stays started for the whole run (window_test_main.cpp), so only the window goes.
    void closeWindow() override {
        toolkit::destroyMainWindow();
        Window::handleMessages();
    }
    void clickBox(int controlNumber) override {
        SendMessageW(Window::control(controlNumber), BM_CLICK, 0, 0);
        Window::handleMessages();
    }
    bool dropFiles(const std::vector<std::string>& paths) override {
        std::vector<std::wstring> wide;
        for (const std::string& path : paths) wide.push_back(win32::toWide(path));
        IDropTarget* target = win32::fileDropTargetOf(Window::control(layout::kSourceView));
        if (target == nullptr) return false;
        auto* data = new OfferedData(CF_HDROP, wideDropBlock(wide));
        // In and out: it starts as what the source allows, and each call below may overwrite it
        // with the target's answer, so Drop is offered only what DragOver left.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragEnter(data, 0, POINTL{200, 100}, &effect);
        target->DragOver(0, POINTL{201, 101}, &effect);
        target->Drop(data, 0, POINTL{201, 101}, &effect);
        // Gives back the reference made with the object; a target that still holds one keeps it
        // alive.
        data->Release();
        return effect == DROPEFFECT_COPY;
    }
    void typeIntoSourceView(const std::string& letters) override {
        SetFocus(Window::control(layout::kSourceView));
        SendMessageW(Window::control(layout::kSourceView), EM_SETSEL, 0, 0);
        // pressKey takes a virtual-key code, which for a letter is the ASCII code of its capital:
        // 'q' is pressed as 'Q' and, without Shift, arrives as q. The cast keeps a negative char
        // from toupper, where it is undefined.
        for (char c : letters)
            Window::pressKey(static_cast<WORD>(std::toupper(static_cast<unsigned char>(c))));
    }
    void requestClose() override { SendMessageW(Window::window(), WM_SYSCOMMAND, SC_CLOSE, 0); }
    std::string shownText() override {
        // A long text comes in by steps from the event loop, so that has to run before the view is
        // read.
        Window::handleMessages();
        return asShown(Window::viewText());
    }
    bool windowShown() override {
        return IsWindow(Window::window()) && IsWindowVisible(Window::window());
    }
};

}  // namespace

MainLineDriver& mainLineDriver() {
    static Win32Driver driver;
    return driver;
}

}  // namespace z80::test
