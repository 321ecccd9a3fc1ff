// SourceView's drop handler, driven the way OLE drives it, with data objects of our own;
// then the whole drop through the main line, for what CF_HDROP blocks bring.

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/event_queue.h"
#include "app/main_line.h"
#include "app/toolkit.h"
#include "app/win32/file_drop_target.h"
#include "files/wide_text_win32.h"
#include "tests/app/main_line_driver.h"
#include "tests/support/several_items.h"
#include "tests/support/test_files.h"
#include "tests/win32/drop_blocks.h"
#include "tests/win32/window_fixture.h"

namespace z80 {
namespace {

using test::OfferedData;
using test::WindowTest;

// A data object released at the end of the scope, as a drag source would.
struct Offer {
    explicit Offer(OfferedData* d) : data(d) {}
    ~Offer() { data->Release(); }
    Offer(const Offer&) = delete;
    Offer& operator=(const Offer&) = delete;
    OfferedData* data;
};

class DropTargetTest : public WindowTest {
  protected:
    IDropTarget* target() { return win32::fileDropTargetOf(control(2)); }
};

TEST_F(DropTargetTest, OnlySourceViewIsRegisteredInPlaceOfTheRichEditsOwn) {
    ASSERT_NE(target(), nullptr);
    for (int number : {0, 1, 4}) EXPECT_EQ(win32::fileDropTargetOf(control(number)), nullptr);
    // OLE knows the registration: a second one is refused.
    EXPECT_EQ(RegisterDragDrop(control(2), target()), DRAGDROP_E_ALREADYREGISTERED);
}

struct DragCase {
    const char* name;
    CLIPFORMAT format;
    DWORD allowed;  // by the drag source
    DWORD keys;     // held during the drag
    DWORD effect;   // answered at enter, over and drop
};

const DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
const DragCase kDragCases[] = {
    {"files, copy allowed", CF_HDROP, DROPEFFECT_COPY, 0, DROPEFFECT_COPY},
    {"files, any action", CF_HDROP, kAll, 0, DROPEFFECT_COPY},
    {"files with Ctrl held", CF_HDROP, kAll, MK_CONTROL, DROPEFFECT_COPY},
    {"files with Shift held (a move elsewhere)", CF_HDROP, kAll, MK_SHIFT, DROPEFFECT_COPY},
    {"files with Alt held (a link elsewhere)", CF_HDROP, kAll, MK_ALT, DROPEFFECT_COPY},
    {"files with Ctrl and Shift held", CF_HDROP, kAll, MK_CONTROL | MK_SHIFT, DROPEFFECT_COPY},
    {"files the source may only move", CF_HDROP, DROPEFFECT_MOVE, 0, DROPEFFECT_NONE},
    {"files the source may only link", CF_HDROP, DROPEFFECT_LINK, 0, DROPEFFECT_NONE},
    {"files, move or link", CF_HDROP, DROPEFFECT_MOVE | DROPEFFECT_LINK, 0, DROPEFFECT_NONE},
    {"text", CF_TEXT, kAll, 0, DROPEFFECT_NONE},
    {"Unicode text", CF_UNICODETEXT, DROPEFFECT_COPY, 0, DROPEFFECT_NONE},
};

TEST_F(DropTargetTest, DragAnswers) {
    test::TempDir dir;
    for (const DragCase& c : kDragCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("DRAGGED.S");
        const std::string bytes =
            c.format == CF_HDROP ? test::wideDropBlock({win32::toWide(path)}) : "LD A,1";
        Offer offer(new OfferedData(c.format, bytes));
        const POINTL at{100, 100};
        DWORD effect = c.allowed;
        ASSERT_EQ(target()->DragEnter(offer.data, c.keys, at, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "at drag enter";
        for (int move = 0; move < 3; ++move) {
            effect = c.allowed;
            ASSERT_EQ(target()->DragOver(c.keys, at, &effect), S_OK);
            EXPECT_EQ(effect, c.effect) << "at drag over";
        }
        effect = c.allowed;
        ASSERT_EQ(target()->Drop(offer.data, c.keys, at, &effect), S_OK);
        EXPECT_EQ(effect, c.effect) << "at drop";
        // An accepted drop only queues the event; a refused one queues nothing.
        const bool accepted = c.effect == DROPEFFECT_COPY;
        EXPECT_EQ(offer.data->fetches(), accepted ? 1 : 0);
        EXPECT_EQ(takeQueuedEvent(), accepted ? EventKind::FilesDropped : EventKind::Other);
        if (accepted) {
            EXPECT_EQ(droppedFileList(), path);
        }
        EXPECT_FALSE(hasQueuedEvent());
    }
}

TEST_F(DropTargetTest, LeaveForgetsTheDragAndASourceThatStopsAllowingCopyIsRefused) {
    Offer offer(new OfferedData(CF_HDROP, test::wideDropBlock({L"C:\\A.S"})));
    DWORD effect = kAll;
    target()->DragEnter(offer.data, 0, POINTL{1, 1}, &effect);
    ASSERT_EQ(effect, DROPEFFECT_COPY);
    effect = DROPEFFECT_MOVE;
    target()->DragOver(0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(target()->DragLeave(), S_OK);
    EXPECT_FALSE(hasQueuedEvent());
    // A drop without a drag enter (after the leave) is not one that was accepted.
    effect = kAll;
    target()->Drop(offer.data, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(hasQueuedEvent());
}

TEST_F(DropTargetTest, DataThatCannotBeFetchedIsRefusedAtTheDrop) {
    Offer offer(new OfferedData(CF_HDROP, test::wideDropBlock({L"C:\\A.S"}), true));
    DWORD effect = DROPEFFECT_COPY;
    target()->DragEnter(offer.data, 0, POINTL{1, 1}, &effect);
    ASSERT_EQ(effect, DROPEFFECT_COPY);
    effect = DROPEFFECT_COPY;
    target()->Drop(offer.data, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_FALSE(hasQueuedEvent());
}

// The whole drop as the loop runs it: the handler queues, awaitEvent hands it over,
// handleFilesDropped decodes, shows and saves. The main line's own cases run as rows of
// tests/app/main_line_test.cpp; here, what only the Windows drop format and loop bring.
class DropHandlingTest : public DropTargetTest {
  protected:
    void drop(const std::string& block) {
        Offer offer(new OfferedData(CF_HDROP, block));
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target()->DragEnter(offer.data, 0, POINTL{200, 100}, &effect);
        target()->DragOver(0, POINTL{201, 101}, &effect);
        target()->Drop(offer.data, 0, POINTL{201, 101}, &effect);
        ASSERT_EQ(effect, DROPEFFECT_COPY);
    }
    void tick(int number) {
        SendMessageW(control(number), BM_CLICK, 0, 0);
        handleMessages();
    }
    static void handleOneDrop() {
        ASSERT_EQ(awaitEvent(), EventKind::FilesDropped);
        handleFilesDropped();
        EXPECT_TRUE(test::showWhenDecoded()) << "the decode did not end";
    }
    test::TempDir dir;
    const std::string source = test::SourceBuilder().line(10, {0x80, 0x0A, 0xB3}).end().bytes();
};

TEST_F(DropHandlingTest, ANameOutsideTheAnsiCodePageIsDecodedAndSaved) {
    tick(4);
    const std::string path = dir.file("\xE3\x82\xBD\xE3\x83\xBC\xE3\x82\xB9 Bj\xC3\xB6rn.S");
    test::writeFile(path, source);
    drop(test::wideDropBlock({win32::toWide(path)}));
    handleOneDrop();
    EXPECT_EQ(viewText(), "A\tLD \r\n");
    EXPECT_EQ(test::readFile(path + ".txt"), "A\tLD \r\n\r\n");
}

TEST_F(DropHandlingTest, AMalformedBlockIsAnEmptyListAndChangesNothing) {
    tick(4);
    toolkit::setSourceText("kept\r\n");
    const std::string path = dir.file("PHANTOM.S");
    test::writeFile(path, source);
    // A header that points past its end, as Wine sends for an empty list.
    drop(test::dropBlock(sizeof(DROPFILES) + 64, true, std::string(8, '\0')));
    handleOneDrop();
    EXPECT_EQ(viewText(), "kept\r\n");
    EXPECT_FALSE(test::fileExists(path + ".txt"));
}

// A CF_HDROP block for the items of a row (tests/support/several_items.h); none for an
// item the block cannot carry. A line feed in a name is what Wine hands over from a Linux
// name as it is.
std::optional<std::string> dropBlockOf(const std::vector<test::DropItem>& items,
                                       const std::wstring& game, const std::wstring& folder) {
    using test::DropItem;
    std::vector<std::wstring> paths;
    bool cutOff = false;
    for (const DropItem item : items) {
        switch (item) {
            case DropItem::TheFile:
                paths.push_back(game);
                break;
            case DropItem::OtherMachinesFile:
                paths.push_back(L"\\\\server\\share\\x.S");
                break;
            case DropItem::NameWithLineFeed:
                paths.push_back(L"Z:\\a\nZ:\\b.S");
                break;
            case DropItem::LineFeedThenTheFile:
                paths.push_back(L"Z:\\a\n" + game);
                break;
            case DropItem::Folder:
                paths.push_back(folder);
                break;
            case DropItem::Missing:
                paths.push_back(L"C:\\nowhere\\X.S");
                break;
            case DropItem::CutOff:
                paths.push_back(L"C:\\B.S");
                cutOff = true;
                break;
            case DropItem::OtherScheme:
            case DropItem::RemoteUrl:
                return std::nullopt;  // the block holds paths only
        }
    }
    std::string block = test::wideDropBlock(paths);
    // The block ends inside the last path: the NULs that end it and the list are gone.
    if (cutOff) block.resize(block.size() - 2 * sizeof(wchar_t));
    return block;
}

TEST_F(DropHandlingTest, SeveralItemsDecodeTheFirstWhateverFollowsIt) {
    tick(4);
    const std::string path = dir.file("GAME.S");
    test::writeFile(path, source);
    const std::string folder = dir.file("FOLDER");
    ASSERT_TRUE(CreateDirectoryW(win32::toWide(folder).c_str(), nullptr));
    for (const test::SeveralItemsRow& row : test::severalItemsRows()) {
        const std::optional<std::string> block =
            dropBlockOf(row.items, win32::toWide(path), win32::toWide(folder));
        if (!block) continue;
        SCOPED_TRACE(row.what);
        DeleteFileW(win32::toWide(path + ".txt").c_str());
        toolkit::setSourceText("kept\r\n");
        handleMessages();
        drop(*block);
        handleOneDrop();
        EXPECT_EQ(viewText(), row.decoded ? "A\tLD \r\n" : "kept\r\n");
        EXPECT_EQ(test::fileExists(path + ".txt"), row.decoded);
        EXPECT_FALSE(hasQueuedEvent());
    }
}

// OLE calls a drop target, and other threads deliver a close request, through messages
// that are sent, not posted: GetMessage handles them inside its wait. The event they
// queue must still end the wait at once, not when some unrelated message comes along.
LRESULT CALLBACK dropOnRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        auto* target = reinterpret_cast<IDropTarget*>(wParam);
        auto* data = reinterpret_cast<IDataObject*>(lParam);
        DWORD effect = DROPEFFECT_COPY;
        target->DragEnter(data, 0, POINTL{200, 100}, &effect);
        target->Drop(data, 0, POINTL{200, 100}, &effect);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(DropHandlingTest, EventsFromSentMessagesEndTheWaitAtOnce) {
    WNDCLASSW senderClass{};
    senderClass.lpfnWndProc = dropOnRequest;
    senderClass.hInstance = GetModuleHandleW(nullptr);
    senderClass.lpszClassName = L"Z80TestDropOnRequest";
    RegisterClassW(&senderClass);
    const HWND dropper = CreateWindowExW(0, senderClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                         HWND_MESSAGE, nullptr, senderClass.hInstance, nullptr);
    ASSERT_NE(dropper, nullptr);
    Offer offer(new OfferedData(CF_HDROP, test::wideDropBlock({L"C:\\A.S"})));

    struct SentCase {
        const char* name;
        HWND to;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        EventKind kind;
    };
    const SentCase cases[] = {
        {"a drop", dropper, WM_APP, reinterpret_cast<WPARAM>(target()),
         reinterpret_cast<LPARAM>(offer.data), EventKind::FilesDropped},
        {"a close request", window(), WM_CLOSE, 0, 0, EventKind::CloseRequested},
    };
    for (const SentCase& c : cases) {
        SCOPED_TRACE(c.name);
        handleMessages();
        const DWORD loopThread = GetCurrentThreadId();
        const HANDLE sent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread sender([&] {
            Sleep(200);
            SendMessageW(c.to, c.message, c.wParam, c.lParam);
            // Should the wait not end by itself, end it after a while, so that the
            // test fails rather than hangs.
            if (WaitForSingleObject(sent, 3000) == WAIT_TIMEOUT)
                PostThreadMessageW(loopThread, WM_NULL, 0, 0);
        });
        const ULONGLONG start = GetTickCount64();
        EventKind kind = EventKind::Other;
        while (kind == EventKind::Other && GetTickCount64() - start < 10000) kind = awaitEvent();
        const ULONGLONG waited = GetTickCount64() - start;
        SetEvent(sent);
        sender.join();
        CloseHandle(sent);
        EXPECT_EQ(kind, c.kind);
        EXPECT_LT(waited, 1500u);
    }
    DestroyWindow(dropper);
}

}  // namespace
}  // namespace z80
