#pragma once

// Recording and playback: the "Record" group with "Do Sweep" and how many sweeps it makes how
// far apart ("Repeat", "Interval"), the record label box above the
// display, and the " Playback " group with the record scroll bar, the record number box and
// "Display Auto Erase". It shows which record is selected and asks for another; what is shown
// comes from the experiment.

#include "experiment/sweep_train.h"

#include <QList>
#include <QObject>

#include <cstdint>
#include <string>

class QCheckBox;
class QDoubleSpinBox;
class QSpinBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace tav::gui {

class RecordBar : public QObject {
    Q_OBJECT
public:
    // Makes the controls on `client`; the window lays them out.
    explicit RecordBar(QWidget* client);

    // The button as the experiment's sweeps stand: "Stop" while repeated sweeps run (the group
    // then tells "Sweep k of N"), otherwise "Do Sweep", pressable when no sweep runs.
    void showSweeping(bool sweepRunning, const SweepTrain& train);
    [[nodiscard]] bool sweepEnabled() const;
    // The sweeps "Do Sweep" makes (1 to SweepTrain::MaxCount) and the seconds from the start of
    // one to the start of the next.
    [[nodiscard]] int32_t repeatCount() const;
    [[nodiscard]] double interval() const;
    [[nodiscard]] bool autoErase() const;
    // The label typed for the next record or for the selected one (Latin-1, as stored).
    [[nodiscard]] std::string label() const;
    void showLabel(const QString& label);

    // No record yet: "No Records " and the scroll bar disabled.
    void showNoRecords();
    // Record `selected` of `count` shown: " Rec. n/N " and the scroll bar on it.
    void showSelected(int32_t selected, int32_t count);
    // The scroll bar on record `selected` of `count`, without asking for it.
    void showPosition(int32_t selected, int32_t count);
    // A sweep just stored as record `count`: " Rec. N " and the scroll bar on it.
    void showRecorded(int32_t count);
    // The record the scroll bar is on.
    [[nodiscard]] int32_t chosenRecord() const;

    // The groups for the window's layout.
    [[nodiscard]] QWidget* sweepGroup() const;
    [[nodiscard]] QWidget* playbackGroup() const;
    // The controls in the order Tab visits them: the button, the label box, then playback.
    [[nodiscard]] QWidget* sweepButton() const;
    [[nodiscard]] QList<QWidget*> repeatTabOrder() const;
    [[nodiscard]] QWidget* labelBox() const;
    [[nodiscard]] QList<QWidget*> playbackTabOrder() const;

signals:
    void sweepRequested();
    void recordChosen(int32_t record); // by the scroll bar or a number typed with Enter
    void labelEntered();               // Enter in the label box
    void autoEraseChanged();

private:
    void chooseTypedRecord();

    QGroupBox* sweepGroup_ = nullptr;
    QPushButton* sweepButton_ = nullptr;
    QSpinBox* repeatBox_ = nullptr;
    QDoubleSpinBox* intervalBox_ = nullptr;
    QLineEdit* labelBox_ = nullptr;
    QGroupBox* playbackGroup_ = nullptr;
    QScrollBar* recordScrollBar_ = nullptr;
    QLineEdit* recordNumberBox_ = nullptr;
    QCheckBox* autoEraseBox_ = nullptr;
};

} // namespace tav::gui
