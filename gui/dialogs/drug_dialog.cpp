/*
 * Builds a small fixed-size dialog that shows a drug's name in bold above a labelled concentration
 * box, with OK and Cancel buttons. A caller fills it with askFor before showing it, then reads
 * back the box's raw text with typedConcentration; the dialog neither checks nor converts that
 * text.
 */
#include "drug_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tav::gui::dialogs {

DrugDialog::DrugDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Set Concentration");
    drugLabel_ = new QLabel(this);
    drugLabel_->setTextFormat(Qt::PlainText); // a drug's name, or the unknown drug's label
    drugLabel_->setAccessibleName("Drug");
    QFont bold("Arial");
    bold.setPointSize(14);
    bold.setBold(true);
    drugLabel_->setFont(bold);
    auto* concentrationLabel = new QLabel("Concentration", this);
    concentrationLabel->setTextFormat(Qt::PlainText);
    concentrationEdit_ = new QLineEdit(this);
    concentrationEdit_->setAccessibleName("Concentration");
    concentrationLabel->setBuddy(concentrationEdit_);
    auto* okButton = new QPushButton("OK", this);
    // As the default button, OK is pressed by Enter in the concentration box, which accepts the
    // dialog.
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton("Cancel", this);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* concentrationRow = new QHBoxLayout;
    concentrationRow->addWidget(concentrationLabel);
    // Stretch factor 1 gives the box all the row's spare width while the label keeps its natural
    // size.
    concentrationRow->addWidget(concentrationEdit_, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as large as its texts, not resizable
    layout->addWidget(drugLabel_);
    layout->addLayout(concentrationRow);
    layout->addLayout(buttonRow);
}

void DrugDialog::askFor(const QString& drug, const QString& concentration) {
    drugLabel_->setText(drug);
    drugLabel_->setAccessibleDescription(drug); // read out with the label's name
    // Replaces whatever an earlier use left in the box, so a reused dialog starts from the given
    // text.
    concentrationEdit_->setText(concentration);
}

QString DrugDialog::typedConcentration() const {
    // Returned exactly as typed, untrimmed and unparsed, whether the dialog was accepted or
    // rejected.
    return concentrationEdit_->text();
}

} // namespace tav::gui::dialogs
