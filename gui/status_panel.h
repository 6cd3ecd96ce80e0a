#pragma once

// The texts beside the display: the cursor readout, the drug and ion concentrations, and the
// experiment's comment line (the only one the student edits). Read-only texts tell assistive
// tools when they change, so a screen reader speaks a new readout.

#include <QObject>
#include <QString>

#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tav::gui {

class StatusPanel : public QObject {
    Q_OBJECT
public:
    // Makes the controls on `client`; the window lays them out.
    explicit StatusPanel(QWidget* client);

    void showReadout(const QString& text);
    void clearReadout();
    // The readout's lines without blank ones, trimmed; empty when there is no readout.
    [[nodiscard]] QStringList readoutLines() const;
    void showStatus(const QString& text);
    // The Cursor group's title names the line the display's arrow keys move ("readout", "t0",
    // ...) while they move one; empty `line`: the plain title.
    void showArrowTarget(const QString& line);
    // Shows `line` in the Comments box, which holds at most `room` characters. A line the box
    // had to shorten or clean is told as edited, since the header keeps the box's text.
    void showComment(const QString& line, int room);
    [[nodiscard]] std::string comment() const; // Latin-1, as stored

    // The controls for the window's layout and the Tab order.
    [[nodiscard]] QWidget* cursorGroup() const;
    [[nodiscard]] QWidget* drugsGroup() const;
    [[nodiscard]] QWidget* commentLabel() const;
    [[nodiscard]] QWidget* commentBox() const;

signals:
    void commentEdited();
    // A character typed or pasted into the Comments box could not be kept.
    void characterRefused();

private:
    QGroupBox* cursorGroup_ = nullptr;
    QGroupBox* drugsGroup_ = nullptr;
    QPlainTextEdit* readoutMemo_ = nullptr;
    QPlainTextEdit* statusMemo_ = nullptr;
    QLabel* commentLabel_ = nullptr;
    QLineEdit* commentBox_ = nullptr;
};

} // namespace tav::gui
