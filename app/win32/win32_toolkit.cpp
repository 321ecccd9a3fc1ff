// The toolkit seam on Win32 and OLE.

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <utility>

#include "app/drop_rules.h"
#include "app/event_queue.h"
#include "app/toolkit.h"
#include "app/win32/dropped_files.h"
#include "app/win32/file_drop_target.h"
#include "app/win32/main_window.h"
#include "app/win32/queued_events.h"
#include "app/win32/source_view.h"
#include "app/win32/source_view_fill.h"
#include "app/win32/tab_navigation.h"
#include "app/window_layout.h"

namespace z80::toolkit {
namespace {

bool oleStarted = false;
// MainWindow, for other threads to post to; null before it is made and once it is gone.
std::atomic<HWND> postTarget{nullptr};

static_assert(drop::kCopy == DROPEFFECT_COPY && drop::kMove == DROPEFFECT_MOVE &&
              drop::kLink == DROPEFFECT_LINK);
constexpr DWORD kAllDropEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

}  // namespace

bool startToolkit(const char* /*programPath*/) {
    // Drag and drop needs OLE on the thread that will own the window, before any control
    // is registered as a drop target.
    const HRESULT result = OleInitialize(nullptr);
    if (FAILED(result)) {
        std::fprintf(stderr, "z80recode: cannot start OLE drag and drop (0x%08lx)\n",
                     static_cast<unsigned long>(result));
        return false;
    }
    oleStarted = true;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    return true;
}

void createMainWindow() {
    win32::openMainWindow();
    if (win32::windowOf(layout::kMainWindow) == nullptr) {
        // Without a window no close request could ever come: end quietly instead of
        // waiting for ever.
        queueEvent(EventKind::CloseRequested);
        return;
    }
    postTarget = win32::windowOf(layout::kMainWindow);
    enableFileDrop(layout::kSourceView, DropFormat::FileList, drop::kCopy);
}

int getBoxState(int controlNumber) {
    if (controlNumber == layout::kMainWindow) return 0;
    const HWND box = win32::windowOf(controlNumber);
    char className[16] = {};
    if (box == nullptr || GetClassNameA(box, className, sizeof className) == 0 ||
        lstrcmpiA(className, "Button") != 0)
        return 0;
    // A two-state box has no third state; should one be reported, the box is not ticked.
    return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void setSourceText(const DecodedText& text) {
    win32::replaceSourceViewText(win32::windowOf(layout::kSourceView), text);
}

void setSourceText(DecodedText&& text) {
    win32::replaceSourceViewText(win32::windowOf(layout::kSourceView), std::move(text));
}

// Wine's rich edit spends some 5 KB on each line (0.7 GB for 2^17 short ones) and takes in
// long lines at some 30 KB a second, its memory growing meanwhile (1.4 GB after two
// minutes of INCBIN lines): 1 MiB and 2^16 lines keep it within about 0.5 GB.
// (Measured by `bench/win32/window_bench.sh incbin sparse`, the limits raised for it.)
ViewLimits sourceViewLimits() {
    return {std::size_t(1) << 20, std::size_t(1) << 16};
}

void queueEventFromOtherThread(EventKind kind) {
    if (const HWND window = postTarget.load())
        PostMessageW(window, win32::kQueueEventMessage, static_cast<WPARAM>(kind), 0);
}

void enableFileDrop(int controlNumber, DropFormat format, unsigned actions) {
    const HWND control = win32::windowOf(controlNumber);
    if (control == nullptr || control == win32::windowOf(layout::kMainWindow)) return;
    const CLIPFORMAT clipboardFormat = format == DropFormat::FileList ? CF_HDROP : 0;
    win32::registerFileDrop(control, clipboardFormat, actions & kAllDropEffects);
}

void waitForMessages() {
    MSG message;
    if (win32::sourceViewFilling()) {
        // A fill goes on only while no message waits, so that the window answers, is
        // drawn and takes a close request or a new drop between its steps.
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            win32::continueSourceViewFill();
            return;
        }
        if (message.message == WM_QUIT) {
            queueEvent(EventKind::CloseRequested);
            return;
        }
    } else if (const BOOL got = GetMessageW(&message, nullptr, 0, 0); got <= 0) {
        // Nothing posts WM_QUIT, and a failing wait would never block again: either way
        // the program ends as if closed.
        queueEvent(EventKind::CloseRequested);
        return;
    }
    if (win32::handleTabKey(win32::windowOf(layout::kMainWindow), message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

std::string readDroppedFileList(const std::string& dropData) {
    return drop::joinDroppedPaths(win32::readDropFilesBlock(dropData));
}

void stopDragDropService() {
    // Registrations go before OLE does; from here on SourceView takes no drops.
    win32::revokeFileDrops();
    if (oleStarted) OleUninitialize();
    oleStarted = false;
}

void destroyMainWindow() {
    win32::revokeFileDrops();  // (already done at a normal end)
    postTarget = nullptr;
    win32::closeMainWindow();
}

void stopToolkit() {
    UnregisterClassW(win32::kMainWindowClass, GetModuleHandleW(nullptr));
}

}  // namespace z80::toolkit
