#pragma once

// Every question, message box and modal dialog of the main window goes through here: the
// prompts answer (a person, or a test's script), and whatever the answer, the window is told
// that a modal session begins (a running sweep gives way) and has ended (the display is drawn
// again).

#include "widgets/prompts.h"

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace tav::gui {

class ModalRunner {
public:
    ModalRunner(QWidget* window, widgets::Prompts prompts, std::function<void()> beforeModal,
                std::function<void()> afterModal);

    // Runs `show` (a modal dialog or message box) and returns its result.
    int run(const std::function<int()>& show);
    int exec(QDialog& dialog);
    bool ask(const QString& question, widgets::Prompts::Kind kind);
    int askChoice(const QString& question, const QStringList& buttons);
    void warn(const QString& text);
    void inform(const QString& text);
    // A file to read or (`forSaving`) to write; empty when none was chosen. The dialog opens in
    // the folder a file was last chosen in (last_folder.h).
    QString chooseFile(const QString& title, const QString& filter, const QString& suffix,
                       bool forSaving);

    [[nodiscard]] widgets::Prompts& prompts() { return prompts_; }
    [[nodiscard]] QWidget* window() const { return window_; }

private:
    QWidget* window_;
    widgets::Prompts prompts_;
    std::function<void()> beforeModal_;
    std::function<void()> afterModal_;
};

} // namespace tav::gui
