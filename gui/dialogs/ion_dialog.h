#pragma once

// "Set Ion Concentrations": the external concentrations of the five ions in the bath, the
// internal ones of sodium, potassium and chloride, and the Nernst potentials of those three for
// the texts typed. OK stores the external texts the student changed; "Reset to Normal " restores
// the normal composition at once (Cancel does not undo it); Enter in an external box only
// recomputes.

#include "experiment/experiment.h"

#include <QDialog>

#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::gui::dialogs {

class IonDialog : public QDialog {
    Q_OBJECT
public:
    // Reads and sets the ion concentrations of `experiment`, which must outlive the dialog.
    explicit IonDialog(Experiment& experiment, QWidget* parent = nullptr);

    // Fills the boxes from the model and shows the reversal potentials.
    void FormShow();
    // Recomputes the potentials from the boxes' texts and rewrites the external texts in the
    // standard form. Changes no concentration; a ratio without a logarithm (a concentration of
    // zero or below) shows NoPotential.
    void ShowReversalPotentials();
    // Stores the external texts that no longer show the bath as it is, once the check passes
    // each of them; false, storing nothing, when it refuses one.
    bool bOKClick();
    void bDefaultClick();

    // Asked at OK for each external text before any is stored (none: every text passes).
    using Check = std::function<bool(Ion ion, const std::string& typed)>;
    void setCheck(Check check) { check_ = std::move(check); }

    static constexpr const char* NoPotential = " --- mV ";

    QGroupBox* IonGroup = nullptr;
    QLineEdit* edNaCout = nullptr;
    QLineEdit* edNaCin = nullptr;
    QLineEdit* EdNaVRev = nullptr;
    QLineEdit* edKCout = nullptr;
    QLineEdit* EdKCin = nullptr;
    QLineEdit* EdKVRev = nullptr;
    QLineEdit* EdClCOut = nullptr;
    QLineEdit* EdClCin = nullptr;
    QLineEdit* EdClVRev = nullptr;
    QLineEdit* edCaCout = nullptr;
    QLineEdit* EdMgCout = nullptr;
    QPushButton* bDefault = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillConcentrations();
    [[nodiscard]] QLineEdit* ExternalBox(Ion ion) const;

    Experiment& experiment_;
    Check check_;
};

} // namespace tav::gui::dialogs
