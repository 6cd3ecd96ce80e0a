#include "drug_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tav::gui::dialogs {

DrugDialog::DrugDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Set Concentration");
    setFixedSize(226, 118);
    lbDrug = new QLabel(this);
    QFont bold("Arial");
    bold.setPointSize(14);
    bold.setBold(true);
    lbDrug->setFont(bold);
    lbDrug->setGeometry(8, 8, 210, 24);
    Concentration = new QLabel("Concentration", this);
    Concentration->setGeometry(8, 44, 90, 22);
    edConc = new QLineEdit(this);
    edConc->setGeometry(104, 44, 114, 22);
    edConc->setAccessibleName("Concentration");
    Concentration->setBuddy(edConc);
    bOK = new QPushButton("OK", this);
    bOK->setGeometry(32, 80, 75, 27);
    bOK->setDefault(true);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setGeometry(120, 80, 75, 27);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace tav::gui::dialogs
