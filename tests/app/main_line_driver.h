#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/event_queue.h"
#include "app/main_line.h"

// How the main line's table of cases (main_line_test.cpp) drives one toolkit's real window,
// as a user and the window system would. Each test program that runs the table defines
// mainLineDriver() for the toolkit it links; the main line itself is called directly.

namespace z80::test {

class MainLineDriver {
  public:
    virtual ~MainLineDriver() = default;

    // A fresh MainWindow through the seam, nothing queued; and shutdown's end of it.
    virtual void openWindow() = 0;
    virtual void closeWindow() = 0;

    // A click on LineNumbersBox or AutoSaveBox.
    virtual void clickBox(int controlNumber) = 0;
    // Files dragged onto SourceView from a source that allows copy and move, and released.
    // The toolkit's own drop handler answers; false unless it answered copy.
    virtual bool dropFiles(const std::vector<std::string>& paths) = 0;
    // Lower-case letters typed into SourceView at the start of its text.
    virtual void typeIntoSourceView(const std::string& letters) = 0;
    // The close box.
    virtual void requestClose() = 0;

    // SourceView's text, lines ended by line feeds, once the window has handled what waits.
    virtual std::string shownText() = 0;
    virtual bool windowShown() = 0;
};

MainLineDriver& mainLineDriver();

// A text with line feeds for line ends, as SourceView shows it: its carriage returns left out.
inline std::string asShown(const std::string& text) {
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}

// The loop's turns, as runEventLoop takes them, until every drop taken has been shown or
// given up; false when that takes longer than `limit`.
inline bool showWhenDecoded(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (dropsPending()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        handleEvent(awaitEvent());
    }
    return true;
}

}  // namespace z80::test
