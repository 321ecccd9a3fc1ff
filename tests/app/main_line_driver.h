#pragma once

#include <string>
#include <vector>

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

}  // namespace z80::test
