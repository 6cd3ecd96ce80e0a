#pragma once

// The experiment log in a window of its own, beside the main window: every entry, and below a
// warning any log found beside a loaded file that was not taken over.

#include "experiment/experiment.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace tav::gui::dialogs {

class LogViewer : public QDialog {
    Q_OBJECT
public:
    explicit LogViewer(QWidget* parent);

    // Shows the experiment's log (and refused log) as they are now; the view keeps its place
    // unless it was at the end, where it follows new entries.
    void showLog(const Experiment& experiment);
    // The experiment's log revision at the last showLog.
    [[nodiscard]] uint64_t shownRevision() const { return shownRevision_; }

private:
    QPlainTextEdit* logMemo_ = nullptr;
    QLabel* refusedLabel_ = nullptr; // why the log beside a loaded file was not taken over
    QPlainTextEdit* refusedMemo_ = nullptr;
    uint64_t shownRevision_ = 0;
};

} // namespace tav::gui::dialogs
