#pragma once

// A fresh main window per test, driven offscreen: its prompts answer from a script and record
// what was asked, and ticks are run by hand. Tests find the window's controls and commands as a
// person or a screen reader does, by their accessible names or texts, and reach a part (the
// display, a command group) through its own small interface.

#include "analysis_commands.h"
#include "display_controller.h"
#include "find_control.h"
#include "help_commands.h"
#include "main_window.h"
#include "print_export_commands.h"
#include "view_commands.h"
#include "widgets/display_canvas.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QSettings>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav::testing {

using gui::MainWindow;
using gui::widgets::Prompts;

struct ScriptedPrompts {
    std::vector<QString> questions;        // every Yes/No question asked, in order
    std::vector<QString> warnings;         // every warning shown, in order
    std::vector<QString> notices;          // every information box shown, in order
    std::deque<bool> answers;              // answers to the questions; Yes when empty
    std::function<int(QDialog&)> onDialog; // answers modal dialogs; Rejected when unset
    int dialogs = 0;
    std::deque<QString> files;                // names the file dialogs choose; cancelled when empty
    std::vector<QString> fileTitles;          // title of every file dialog shown, in order
    std::vector<QString> fileFolders;         // the folder each opened in
    std::vector<QString> recoveryQuestions;   // every left-over work file offered, in order
    std::deque<Prompts::Recovery> recoveries; // answers to them; Later when empty
    std::vector<QString> choiceQuestions;     // every question with buttons of its own
    std::deque<int> choices;                  // the buttons pressed; closed (-1) when empty
};

inline Prompts MakePrompts(const std::shared_ptr<ScriptedPrompts>& script) {
    Prompts p;
    p.askYesNo = [script](QWidget*, const QString& q, Prompts::Kind) {
        script->questions.push_back(q);
        if (script->answers.empty())
            return true;
        const bool a = script->answers.front();
        script->answers.pop_front();
        return a;
    };
    p.warn = [script](QWidget*, const QString& text) { script->warnings.push_back(text); };
    p.inform = [script](QWidget*, const QString& text) { script->notices.push_back(text); };
    p.execDialog = [script](QDialog& d) {
        ++script->dialogs;
        return script->onDialog ? script->onDialog(d) : int(QDialog::Rejected);
    };
    p.chooseFile = [script](QWidget*, const QString& title, const QString&, const QString&, bool,
                            const QString& folder) {
        script->fileTitles.push_back(title);
        script->fileFolders.push_back(folder);
        if (script->files.empty())
            return QString();
        const QString name = script->files.front();
        script->files.pop_front();
        return name;
    };
    p.askChoice = [script](QWidget*, const QString& question, const QStringList&) {
        script->choiceQuestions.push_back(question);
        if (script->choices.empty())
            return -1;
        const int choice = script->choices.front();
        script->choices.pop_front();
        return choice;
    };
    p.askRecovery = [script](QWidget*, const QString& question) {
        script->recoveryQuestions.push_back(question);
        if (script->recoveries.empty())
            return Prompts::Recovery::Later;
        const Prompts::Recovery answer = script->recoveries.front();
        script->recoveries.pop_front();
        return answer;
    };
    return p;
}

class GuiHarness {
public:
    GuiHarness() : script(std::make_shared<ScriptedPrompts>()) {
        QSettings().clear(); // every test starts as a first run
        MainWindow::Options options;
        options.startTimer = false;
        options.prompts = MakePrompts(script);
        window = std::make_unique<MainWindow>(std::move(options));
        window->show();
        QApplication::processEvents();
        RunUntilIdle();
    }

    Experiment& experiment() { return window->experiment(); }

    // Ticks until the main loop idles (at most `limit` ticks).
    int RunUntilIdle(int limit = 200) {
        int ticks = 0;
        for (; ticks < limit && experiment().loopState() != LoopState::Idle; ++ticks)
            window->tick();
        return ticks;
    }

    // "Do Sweep" and every tick to the end of the cycle.
    void Sweep() {
        control<QAbstractButton>("Do Sweep").click();
        RunUntilIdle();
    }

    // The main window's control of type W whose accessible name is `name`, or the button showing
    // `name` (find_control.h). Fails the test when there is none or more than one.
    template <class W = QWidget> W& control(const QString& name) const {
        return FindControl<W>(*window, name);
    }

    // The menu command or window key named `text` (without its shortcut mark).
    QAction& action(const QString& text) const {
        for (QAction* a : window->findChildren<QAction*>())
            if (QString(a->text()).remove('&') == text)
                return *a;
        ADD_FAILURE() << "no command named " << text.toStdString();
        throw std::runtime_error("no command named " + text.toStdString());
    }
    // Runs the command named `text` to its end: a save or load it starts beside the window is
    // waited for and finished.
    void trigger(const QString& text) const {
        action(text).trigger();
        window->finishFileWork();
    }

    // A part of the window (the display's controller, a command group) by its class.
    template <class T> T& part() const {
        T* found = window->findChild<T*>();
        if (found == nullptr)
            throw std::runtime_error("no such part of the window");
        return *found;
    }

    gui::widgets::DisplayCanvas& display() const { return part<gui::widgets::DisplayCanvas>(); }
    const QImage& canvas() const { return display().image(); }

    std::shared_ptr<ScriptedPrompts> script;
    std::unique_ptr<MainWindow> window;
};

// Pixels of `color` in an image (alpha ignored).
// Presses and releases `key` on `target`, as typing it there does.
inline void PressKey(QWidget& target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&target, &release);
}

inline int CountPixels(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return count;
}

} // namespace tav::testing
