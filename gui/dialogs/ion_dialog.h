#pragma once

// "Set Ion Concentrations": the external concentrations of the five ions in the bath, the
// internal ones of sodium, potassium and chloride, and the Nernst potentials of those three for
// the texts typed. OK stores the external texts; "Reset to Normal " restores the normal
// composition at once (Cancel does not undo it); Enter in an external box only recomputes.

#include "model/model_parameters.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tav {

class IonDialog : public QDialog {
    Q_OBJECT
public:
    // `model` is read and written, `normalModel` read; both must outlive the dialog.
    IonDialog(TModelParameters& model, const TModelParameters& normalModel,
              QWidget* parent = nullptr);

    // Fills the boxes from the model and shows the reversal potentials.
    void FormShow();
    // Recomputes the potentials from the boxes' texts and rewrites the external texts in the
    // standard form. Changes no concentration; a ratio without a logarithm (a concentration of
    // zero or below) shows NoPotential.
    void ShowReversalPotentials();
    // The key handler of the five external boxes: Enter (13) recomputes; other keys pass.
    void edNaCoutKeyPress(char key);
    void bOKClick();
    void bDefaultClick();

    static constexpr const char* NoPotential = " --- mV ";

    QGroupBox* GroupBox1 = nullptr;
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

    TModelParameters& model_;
    const TModelParameters& normal_;
};

} // namespace tav
