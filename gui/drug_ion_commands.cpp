#include "drug_ion_commands.h"

#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "modal_runner.h"
#include "text_numbers.h"
#include "widgets/typed_decimals.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace tav::gui {

using dialogs::DrugDialog;
using dialogs::IonDialog;

DrugIonCommands::DrugIonCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal),
      drugDialog_(new DrugDialog(window)) {}

void DrugIonCommands::addDrugsTo(QMenu& menu) {
    for (const DrugRow& row : DrugTable)
        menu.addAction(QString::fromLatin1(row.menuCaption), this,
                       [this, drug = row.code] { applyDrug(drug); });
    menu.addSeparator();
    menu.addAction("Remove All Drugs", this, &DrugIonCommands::removeAllDrugs);
}

void DrugIonCommands::addIonsTo(QMenuBar& menuBar) {
    menuBar.addAction("Ions", this, &DrugIonCommands::setIons);
}

void DrugIonCommands::applyDrug(Drug drug) {
    drugDialog_->lbDrug->setText(QString::fromLatin1(RowOf(drug).dialogName));
    drugDialog_->edConc->setText(QString::fromStdString(
        FormatText(" %.4g M", {static_cast<long double>(experiment_.DrugConcentration(drug))})));
    if (modal_.exec(*drugDialog_) != QDialog::Accepted)
        return;
    experiment_.ApplyDrug(drug,
                          WithPointDecimals(drugDialog_->edConc->text()).toLatin1().toStdString());
    emit preparationChanged();
}

void DrugIonCommands::removeAllDrugs() {
    experiment_.RemoveAllDrugs();
    emit preparationChanged();
}

void DrugIonCommands::setIons() {
    if (ionDialog_ == nullptr)
        ionDialog_ = new IonDialog(experiment_, window_);
    modal_.exec(*ionDialog_);
}

} // namespace tav::gui
