/*
 * Every dialog, question, message and file chooser goes through run, which calls beforeModal_ just
 * before the prompt and afterModal_ right after it returns, whatever the answer. prompts_ does the
 * showing, parented to window_, so a test can supply scripted answers. The wrappers only adapt
 * each prompt's result to the int that run passes back.
 */
#include "modal_runner.h"

#include "last_folder.h"

namespace tav::gui {

using widgets::Prompts;

ModalRunner::ModalRunner(QWidget* window, Prompts prompts, std::function<void()> beforeModal,
                         std::function<void()> afterModal)
    : window_(window), prompts_(std::move(prompts)), beforeModal_(std::move(beforeModal)),
      afterModal_(std::move(afterModal)) {}

int ModalRunner::run(const std::function<int()>& show) {
    beforeModal_();
    const int result = show();
    afterModal_();
    return result;
}

int ModalRunner::exec(QDialog& dialog) {
    return run([&] { return prompts_.execDialog(dialog); });
}

bool ModalRunner::ask(const QString& question, Prompts::Kind kind) {
    // run only carries an int, so the yes/no answer goes through as 1 or 0 and comes back as a
    // bool.
    return run([&] { return prompts_.askYesNo(window_, question, kind) ? 1 : 0; }) != 0;
}

int ModalRunner::askChoice(const QString& question, const QStringList& buttons) {
    return run([&] { return prompts_.askChoice(window_, question, buttons); });
}

void ModalRunner::warn(const QString& text) {
    run([&] {
        prompts_.warn(window_, text);
        return 0;
    });
}

void ModalRunner::inform(const QString& text) {
    run([&] {
        prompts_.inform(window_, text);
        return 0;
    });
}

QString ModalRunner::chooseFile(const QString& title, const QString& filter, const QString& suffix,
                                bool forSaving) {
    QString chosen;
    run([&] {
        chosen = prompts_.chooseFile(window_, title, filter, suffix, forSaving, LastFolder());
        return 0;
    });
    // Runs after the after-modal hook, with whatever came back, an empty path included;
    // LastFolder() above gave the chooser its starting folder.
    RememberFolderOf(chosen);
    return chosen;
}

} // namespace tav::gui
