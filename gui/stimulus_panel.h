#pragma once

// The " Stimulus " group: no stimulus, nerve or muscle, and the amplitude and duration as typed.

#include "experiment/experiment.h"

#include <QGroupBox>

class QLineEdit;
class QRadioButton;

namespace tav::gui {

class StimulusPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit StimulusPanel(QWidget* parent);

    // The stimulus as the controls show it.
    [[nodiscard]] StimulusSettings settings() const;
    // Shows `stimulus` (the experiment's, as a scenario set it) unless the controls already
    // give it; changed() is not sent for it.
    void showSettings(const StimulusSettings& stimulus);
    // Locked: the choices and boxes cannot be changed (a scenario holds the stimulus).
    void setLocked(bool locked);
    // The controls in the order Tab visits them.
    [[nodiscard]] QList<QWidget*> tabOrder() const;

signals:
    void changed(); // a choice or a text changed

private:
    QRadioButton* noStimulus_ = nullptr;
    QRadioButton* nerveStimulus_ = nullptr;
    QRadioButton* muscleStimulus_ = nullptr;
    QLineEdit* amplitude_ = nullptr;
    QLineEdit* duration_ = nullptr;
};

} // namespace tav::gui
