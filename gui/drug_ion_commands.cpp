#include "drug_ion_commands.h"

#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "modal_runner.h"
#include "text_numbers.h"
#include "typed_decimals.h"

#include <QAction>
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
        namedDrugs_ << menu.addAction(QString::fromLatin1(row.menuCaption), this,
                                      [this, drug = row.code] { applyDrug(drug); });
    unknownDrug_ = menu.addAction(QString::fromLatin1(UnknownDrugLabel) + "...", this,
                                  &DrugIonCommands::applyUnknownDrug);
    unknownDrug_->setVisible(false);
    menu.addSeparator();
    menu.addAction("Remove All Drugs", this, &DrugIonCommands::removeAllDrugs);
}

void DrugIonCommands::addIonsTo(QMenuBar& menuBar) {
    ions_ = menuBar.addAction("Ions", this, &DrugIonCommands::setIons);
}

void DrugIonCommands::showScenario() {
    unknownDrug_->setVisible(experiment_.HasUnknownDrug());
    for (QAction* drug : namedDrugs_)
        drug->setEnabled(!experiment_.Locked(ScenarioLock::Drugs));
    ions_->setEnabled(!experiment_.Locked(ScenarioLock::Ions));
}

std::optional<std::string> DrugIonCommands::askConcentration(const QString& label, float molar) {
    drugDialog_->lbDrug->setText(label);
    drugDialog_->edConc->setText(
        QString::fromStdString(FormatText(" %.4g M", {static_cast<long double>(molar)})));
    if (modal_.exec(*drugDialog_) != QDialog::Accepted)
        return std::nullopt;
    return WithPointDecimals(drugDialog_->edConc->text()).toLatin1().toStdString();
}

void DrugIonCommands::applyDrug(Drug drug) {
    // A locked drug's command is disabled; its key or a stale menu must not reach it either.
    if (experiment_.Locked(ScenarioLock::Drugs))
        return;
    const std::optional<std::string> typed = askConcentration(
        QString::fromLatin1(RowOf(drug).dialogName), experiment_.DrugConcentration(drug));
    if (!typed)
        return;
    experiment_.ApplyDrug(drug, *typed);
    emit preparationChanged();
}

void DrugIonCommands::applyUnknownDrug() {
    if (!experiment_.HasUnknownDrug())
        return;
    const std::optional<std::string> typed = askConcentration(
        QString::fromLatin1(UnknownDrugLabel), experiment_.UnknownDrugConcentration());
    if (!typed)
        return;
    experiment_.ApplyUnknownDrug(*typed);
    emit preparationChanged();
}

void DrugIonCommands::removeAllDrugs() {
    experiment_.RemoveAllDrugs();
    emit preparationChanged();
}

void DrugIonCommands::setIons() {
    if (experiment_.Locked(ScenarioLock::Ions))
        return;
    if (ionDialog_ == nullptr)
        ionDialog_ = new IonDialog(experiment_, window_);
    modal_.exec(*ionDialog_);
}

} // namespace tav::gui
