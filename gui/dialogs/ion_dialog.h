#pragma once

// "Set Ion Concentrations": the external concentrations of the five ions in the bath, the
// internal ones of sodium, potassium and chloride, and the Nernst potentials of those three for
// the texts typed. OK stores the external texts the student changed; "Reset to Normal " restores
// the normal composition at once (Cancel does not undo it); Enter in an external box only
// recomputes.

#include "experiment/experiment.h"

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLayout;
class QLineEdit;

namespace tav::gui::dialogs {

class IonDialog : public QDialog {
    Q_OBJECT
public:
    // Reads and sets the ion concentrations of `experiment`, which must outlive the dialog.
    explicit IonDialog(Experiment& experiment, QWidget* parent = nullptr);

    // Asked at OK for each external text before any is stored (none: every text passes).
    using Check = std::function<bool(Ion ion, const std::string& typed)>;
    void setCheck(Check check) { check_ = std::move(check); }

    static constexpr const char* NoPotential = " --- mV ";

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The boxes of one ion: its external concentration, and for sodium, potassium and chloride
    // the internal one and the reversal potential.
    struct IonBoxes {
        QLineEdit* externalEdit = nullptr;
        QLineEdit* internalEdit = nullptr;
        QLineEdit* potentialEdit = nullptr;
    };

    QWidget* makeIonGroup();
    QLayout* makeButtonRow();
    // Fills the boxes from the model and shows the reversal potentials.
    void showBath();
    void fillConcentrations();
    // Recomputes the potentials from the boxes' texts and rewrites the external texts in the
    // standard form. Changes no concentration; a ratio without a logarithm (a concentration of
    // zero or below) shows NoPotential.
    void showReversalPotentials();
    // Stores the external texts that no longer show the bath as it is, once the check passes
    // each of them; false, storing nothing, when it refuses one.
    bool applyTypedConcentrations();
    // Restores the normal composition at once and shows it.
    void resetToNormal();

    std::array<IonBoxes, IonTable.size()> boxes_; // in IonTable's order
    Experiment& experiment_;
    Check check_;
};

} // namespace tav::gui::dialogs
