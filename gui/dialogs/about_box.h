#pragma once

// "About": the program's name, version and purpose on a raised panel, and OK to close. The box
// keeps the size its texts need (it cannot be resized) and opens in the middle of the screen.

#include <QDialog>

namespace tav::gui::dialogs {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tav::gui::dialogs
