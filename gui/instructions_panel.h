#pragma once

// The "Instructions" panel beside the display: the running scenario's title and the teacher's
// instructions, read-only. Hidden when no scenario runs.

#include "classroom/scenario_session.h"

#include <QGroupBox>

class QPlainTextEdit;

namespace tav::gui {

class InstructionsPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit InstructionsPanel(QWidget* parent);

    // Shows the session's title and instructions; hides the panel when `session` is null.
    void showScenario(const ScenarioSession* session);

private:
    QPlainTextEdit* text_ = nullptr;
};

} // namespace tav::gui
