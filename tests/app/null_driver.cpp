// The main line's table on the headless toolkit.

#include "app/drop_rules.h"
#include "app/null/null_toolkit.h"
#include "app/toolkit.h"
#include "tests/app/main_line_driver.h"

namespace z80::test {
namespace {

// Runs the shared main-line tests on the headless toolkit by forwarding each driver call to it.
// The class has no fields, so window, boxes and text live in the toolkit, and one static instance
// serves every caller.
class NullDriver final : public MainLineDriver {
  public:
    void openWindow() override { toolkit::createMainWindow(); }
    void closeWindow() override {
        toolkit::stopDragDropService();
        toolkit::destroyMainWindow();
    }
    void clickBox(int controlNumber) override { null::clickBox(controlNumber); }
    bool dropFiles(const std::vector<std::string>& paths) override {
        // Copy and move are both offered, but only a copy answer counts as taken.
        return null::dropFiles(paths, drop::kCopy | drop::kMove) == drop::kCopy;
    }
    void typeIntoSourceView(const std::string& letters) override {
        null::typeIntoSourceView(letters);
    }
    void requestClose() override { null::requestClose(); }
    std::string shownText() override {
        // Posted messages run first, so the text read next includes their effects.
        null::handlePostedMessages();
        return asShown(null::sourceViewText());
    }
    bool windowShown() override { return null::mainWindowOpen(); }
};

}  // namespace

MainLineDriver& mainLineDriver() {
    static NullDriver driver;
    return driver;
}

}  // namespace z80::test
