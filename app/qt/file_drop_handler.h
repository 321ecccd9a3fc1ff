#pragma once

#include <QObject>
#include <string>
#include <vector>

class QDropEvent;
class QMimeData;
class QWidget;

// SourceView's drop handler. It takes the drag events of the control it watches before the
// control sees them, so the text editor's own handling of dragged text never runs: only
// lists of local files are accepted, always with the copy action, and a drop only copies
// the paths and queues FilesDropped.

namespace z80::qt {

class FileDropHandler : public QObject {
  public:
    FileDropHandler(QObject* parent, unsigned allowedActions);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Answers the drag with copy or none; gives the effect it answered.
    unsigned answer(QDropEvent* event) const;

    unsigned allowedActions_;
    bool accepted_ = false;  // the decision of the last drag enter, kept until leave or drop
};

// Makes a new handler take every drag over control (and its viewport, for a scroll area).
void installFileDropHandler(QWidget& control, unsigned allowedActions);

// The dropped paths, each the exact bytes of a local file's name, up to the first item of
// the URL list that is not a local file; none when the first is not.
std::vector<std::string> localFilePaths(const QMimeData& data);

}  // namespace z80::qt
