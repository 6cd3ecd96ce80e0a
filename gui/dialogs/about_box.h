#pragma once

// "About": the program's name, version and purpose on a raised panel, and OK to close. The box
// has a fixed size and opens in the middle of the screen.

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace tav::gui::dialogs {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

    QFrame* Panel1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Comments = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tav::gui::dialogs
