/*
 * Plays the part of a drag source: builds drag events by hand, sends them to widgets of the main
 * window and checks which drags are taken and what they leave in the event queue. The enter, move
 * and drop helpers hand their event to one function that delivers it and reads back the answer. A
 * drag has to be played in order, because what was decided at the enter governs the moves and the
 * drop after it. A taken drop shows up as one FilesDropped event, and the tests then read its
 * paths from currentDropData.
 */
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QSysInfo>

#include "tests/qt/window_fixture.h"

namespace z80::test {
namespace {

using FileDrop = WindowTest;

// What the drag source would learn from the widget. The action matters as much as the acceptance:
// a source told MoveAction may delete its original file.
struct Answer {
    bool accepted;
    Qt::DropAction action;
};

// The event is a temporary built by the caller and lives until this returns. sendEvent runs the
// handlers before it returns, so their answer can be read from the event straight after.
template <typename Event>
Answer send(QWidget* target, Event&& event) {
    QApplication::sendEvent(target, &event);
    return {event.isAccepted(), event.dropAction()};
}

// The event keeps only a pointer to the data, so the caller's object must outlive the call; the
// same holds for a move and a drop.
Answer enter(QWidget* target, const QMimeData& data, Qt::DropActions offered,
             Qt::KeyboardModifiers held = Qt::NoModifier) {
    return send(target, QDragEnterEvent({10, 10}, offered, &data, Qt::LeftButton, held));
}

Answer move(QWidget* target, const QMimeData& data, Qt::DropActions offered,
            Qt::KeyboardModifiers held = Qt::NoModifier) {
    return send(target, QDragMoveEvent({11, 12}, offered, &data, Qt::LeftButton, held));
}

// No button is passed, since a drop happens when the mouse button has been released.
Answer drop(QWidget* target, const QMimeData& data, Qt::DropActions offered,
            Qt::KeyboardModifiers held = Qt::NoModifier) {
    return send(target, QDropEvent({11, 12}, offered, &data, Qt::NoButton, held));
}

// A leave event carries neither data nor a drop action, so it cannot go through send and has no
// answer to return.
void leave(QWidget* target) {
    QDragLeaveEvent event;
    QApplication::sendEvent(target, &event);
}

TEST_F(FileDrop, CopyIsTheOnlyAnswerWhateverTheSourceOffersOrTheKeysHeld) {
    struct Case {
        Qt::DropActions offered;
        Qt::KeyboardModifiers held;
        bool accepted;
    };
    const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    const Case cases[] = {
        {Qt::CopyAction, Qt::NoModifier, true},
        {all, Qt::NoModifier, true},
        {all, Qt::ShiftModifier, true},  // a file manager's "move"
        {all, Qt::ControlModifier, true},
        {all, Qt::ControlModifier | Qt::ShiftModifier, true},  // its "link"
        {all, Qt::AltModifier, true},
        {Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, true},
        {Qt::MoveAction, Qt::NoModifier, false},  // a source that may only move the file
        {Qt::MoveAction, Qt::ControlModifier, false},
        {Qt::LinkAction, Qt::NoModifier, false},
        {Qt::MoveAction | Qt::LinkAction, Qt::ShiftModifier, false},
        {Qt::IgnoreAction, Qt::NoModifier, false},
    };
    const auto data = filesData({QStringLiteral("/tmp/GAME.S")});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "offered " << c.offered.toInt() << " held " << c.held.toInt());
        // Qt gives a widget that refused the drag enter no moves and no drop.
        const Answer entered = enter(viewport(), *data, c.offered, c.held);
        EXPECT_EQ(entered.accepted, c.accepted);
        EXPECT_EQ(entered.action, c.accepted ? Qt::CopyAction : Qt::IgnoreAction);
        // Only an accepted enter is followed by a move and a drop, so a refused case must leave
        // the queue empty.
        if (c.accepted) {
            const Answer moved = move(viewport(), *data, c.offered, c.held);
            EXPECT_TRUE(moved.accepted);
            EXPECT_EQ(moved.action, Qt::CopyAction);
            const Answer dropped = drop(viewport(), *data, c.offered, c.held);
            EXPECT_TRUE(dropped.accepted);
            EXPECT_EQ(dropped.action, Qt::CopyAction);
        }
        // Taking one event and then finding none shows that enter and move queued nothing of their
        // own: one drag gives one event.
        EXPECT_EQ(takeQueuedEvent(), c.accepted ? EventKind::FilesDropped : EventKind::Other);
        EXPECT_FALSE(hasQueuedEvent());
    }
}

TEST_F(FileDrop, OnlyListsOfLocalFilesAreTaken) {
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> data;
        bool accepted;
    };
    auto mixed = filesData({QStringLiteral("/tmp/A.S")});
    // Replaces the one-file list set above, so the local file comes first and the remote URL
    // second.
    mixed->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/A.S")),
                    QUrl(QStringLiteral("https://example.org/B.S"))});
    auto remote = std::make_unique<QMimeData>();
    remote->setUrls({QUrl(QStringLiteral("https://example.org/B.S"))});
    auto empty = std::make_unique<QMimeData>();
    empty->setUrls({});
    // The remote URL is refused alone but does not spoil a list that a local file opens. Text is
    // refused even when it spells a file URL.
    Case cases[] = {
        {"local files", filesData({QStringLiteral("/tmp/A.S"), QStringLiteral("/tmp/B")}), true},
        {"text", textData(QStringLiteral("LD A,1")), false},
        {"text naming a file", textData(QStringLiteral("file:///tmp/A.S")), false},
        {"a remote URL", std::move(remote), false},
        {"a local file, then a remote URL", std::move(mixed), true},
        {"an empty list", std::move(empty), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(enter(viewport(), *c.data, Qt::CopyAction).accepted, c.accepted);
        // The drop is sent even where the enter was refused, to check that it is refused as well
        // and queues nothing.
        EXPECT_EQ(drop(viewport(), *c.data, Qt::CopyAction).accepted, c.accepted);
        EXPECT_EQ(takeQueuedEvent(), c.accepted ? EventKind::FilesDropped : EventKind::Other);
    }
    EXPECT_TRUE(sourceView()->toPlainText().isEmpty());  // nothing was dropped as text
}

TEST_F(FileDrop, QueuesThePathsAsLocal8BitNamesJoinedByLineFeeds) {
    const QString first = QString::fromUtf8("/tmp/my games/\u00E9T\u00C9.S");
    const auto data = filesData({first, QStringLiteral("/tmp/dir"), QStringLiteral("/x")});
    EXPECT_TRUE(dropOn(viewport(), *data));
    ASSERT_EQ(takeQueuedEvent(), EventKind::FilesDropped);
    // The accented letters U+00E9 and U+00C9 become the byte pairs C3 A9 and C3 89. Line feeds
    // stand only between the paths, with none after the last.
    EXPECT_EQ(currentDropData(), "/tmp/my games/\xC3\xA9T\xC3\x89.S\n/tmp/dir\n/x");
    // Ties the bytes expected above to the encoding Qt itself uses for file names in this
    // environment.
    EXPECT_EQ(QFile::encodeName(first).toStdString(), "/tmp/my games/\xC3\xA9T\xC3\x89.S");
    EXPECT_FALSE(hasQueuedEvent());  // the handler only queues; nothing was decoded
    EXPECT_TRUE(sourceView()->toPlainText().isEmpty());
}

TEST_F(FileDrop, TakesTheNamesAsTheBytesOfTheUrlListThatNoTextCodecTouched) {
    // Looked up at run time, because a file URL that names this very machine as its host must
    // count as local.
    const std::string host = QSysInfo::machineHostName().toStdString();
    struct Case {
        const char* what;
        std::string list;
        const char* queued;  // nullptr: refused at enter
    };
    // %E9 and %FF must arrive as single bytes, though neither is valid UTF-8 alone. The last name
    // would decode to "/tmp/A", a line feed and "/tmp/B.S", which in the queued form reads as two
    // paths; a NUL would cut a C string short at "/tmp/A.S".
    const Case cases[] = {
        {"a Latin-1 name", "file:///tmp/caf%E9.s\r\nfile:///tmp/%FF\r\n",
         "/tmp/caf\xE9.s\n/tmp/\xFF"},
        {"this machine named as the host", "file://" + host + "/tmp/A.S", "/tmp/A.S"},
        {"another machine's file", "file://elsewhere.invalid/tmp/A.S", nullptr},
        {"an escaped NUL", "file:///tmp/A.S%00.txt", nullptr},
        {"an escaped line feed", "file:///tmp/A%0A/tmp/B.S", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto data = uriListData(c.list);
        EXPECT_EQ(dropOn(viewport(), *data), c.queued != nullptr);
        if (c.queued != nullptr) {
            ASSERT_EQ(takeQueuedEvent(), EventKind::FilesDropped);
            EXPECT_EQ(currentDropData(), c.queued);
        }
        EXPECT_FALSE(hasQueuedEvent());
    }
}

TEST_F(FileDrop, DecisionHeldFromEnterAndWithdrawnCopyRefused) {
    const auto files = filesData({QStringLiteral("/tmp/A.S")});
    const auto text = textData(QStringLiteral("A"));
    // Refused at enter: later moves with other data do not change it.
    EXPECT_FALSE(enter(viewport(), *text, Qt::CopyAction).accepted);
    // The files would be acceptable by themselves; only the earlier refusal of the text makes this
    // move fail.
    EXPECT_FALSE(move(viewport(), *files, Qt::CopyAction).accepted);
    leave(viewport());
    // Accepted at enter, then the source allows only moving (its user pressed Shift).
    EXPECT_TRUE(enter(viewport(), *files, Qt::CopyAction | Qt::MoveAction).accepted);
    const Answer moved = move(viewport(), *files, Qt::MoveAction, Qt::ShiftModifier);
    EXPECT_FALSE(moved.accepted);
    EXPECT_EQ(moved.action, Qt::IgnoreAction);
    // The accepted enter does not carry the drop through once copying is no longer offered.
    EXPECT_FALSE(drop(viewport(), *files, Qt::MoveAction, Qt::ShiftModifier).accepted);
    // A drag that left is forgotten: a drop without an enter is refused.
    EXPECT_TRUE(enter(viewport(), *files, Qt::CopyAction).accepted);
    leave(viewport());
    EXPECT_FALSE(drop(viewport(), *files, Qt::CopyAction).accepted);
    // Covers all three drags above: none of them ended in a drop that was taken.
    EXPECT_FALSE(hasQueuedEvent());
}

TEST_F(FileDrop, OnlySourceViewTakesFiles) {
    const auto files = filesData({QStringLiteral("/tmp/A.S")});
    // Qt hands a drag to the innermost widget under the pointer that accepts drops, so the
    // boxes and the bare strip beside them get none.
    struct Case {
        QPoint at;
        const char* where;
        bool accepted;
    };
    const Case cases[] = {
        {{5, 7}, "LineNumbersBox", false},
        {{180, 7}, "AutoSaveBox", false},
        {{300, 7}, "the strip right of the boxes", false},
        {{399, 100}, "the column right of SourceView", false},
        {{50, 100}, "SourceView", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // childAt gives the innermost child at the point, or null where only the bare window lies.
        // The loop then climbs to the nearest ancestor that accepts drops and ends at null if
        // there is none.
        QWidget* w = window()->childAt(c.at);
        while (w != nullptr && !w->acceptDrops()) w = w->parentWidget();
        EXPECT_EQ(w != nullptr, c.accepted);
        if (w != nullptr) {
            EXPECT_TRUE(dropOn(w, *files));
        }
    }
    // Checked apart from the loop, which never looks at the window itself when childAt returned
    // null.
    EXPECT_FALSE(window()->acceptDrops());
    // Over SourceView's frame or scroll bars the drag reaches the editor itself.
    EXPECT_TRUE(dropOn(sourceView(), *files));
    // Sent to a box anyway, a drag finds nobody to take it.
    EXPECT_FALSE(dropOn(box(layout::kAutoSaveBox), *files));
    // Two events are due: one from the single accepted point in the table and one from the drop on
    // the editor itself.
    EXPECT_EQ(takeQueuedEvent(), EventKind::FilesDropped);
    EXPECT_EQ(takeQueuedEvent(), EventKind::FilesDropped);
    EXPECT_FALSE(hasQueuedEvent());
}

TEST_F(FileDrop, NoDropsAfterTheServiceStopped) {
    toolkit::stopDragDropService();
    // Both flags must be off, since the viewport and the editor around it each took drops while
    // the service ran.
    EXPECT_FALSE(viewport()->acceptDrops());
    EXPECT_FALSE(sourceView()->acceptDrops());
}

}  // namespace
}  // namespace z80::test
