#pragma once

// "Set Concentration": the dialog shared by the six drugs. It names the drug and holds the
// concentration text; OK accepts, Cancel rejects.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tav::gui::dialogs {

class DrugDialog : public QDialog {
    Q_OBJECT
public:
    explicit DrugDialog(QWidget* parent = nullptr);

    QLabel* lbDrug = nullptr;
    QLabel* Concentration = nullptr;
    QLineEdit* edConc = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancel = nullptr;
};

} // namespace tav::gui::dialogs
