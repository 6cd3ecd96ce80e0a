/*
 * Builds the Drugs menu and the Ions command and runs them against the experiment. Each command
 * first refuses while records are held, then checks the scenario's lock, asks in a modal dialog
 * and stores what was accepted. Drug changes emit preparationChanged. Every drug's concentration
 * is asked in the one shared drug dialog, repeated until ConcentrationAccepted passes the typed
 * text or the student cancels. The ion dialog is made on first use and checks each typed ion
 * concentration the same way. showScenario uses the actions, so it needs both menus built first.
 */
#include "drug_ion_commands.h"

#include "concentration_check.h"
#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "held_records.h"
#include "modal_runner.h"
#include "text/text_numbers.h"
#include "widgets/typed_decimals.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <utility>

namespace tav::gui {

using widgets::WithPointDecimals;

namespace {

// The drug's menu caption with its access key marked: each a different letter in the menu, none
// the R of "Remove All Drugs".
QString WithAccessKey(const DrugRow& row) {
    // The access letter for each drug; a drug missing here keeps its caption unmarked.
    constexpr std::array<std::pair<Drug, char>, 6> keys{{{Drug::Tub, 'T'},
                                                         {Drug::TTX, 'x'},
                                                         {Drug::CTX, 'M'},
                                                         {Drug::NEO, 'N'},
                                                         {Drug::DAP, 'D'},
                                                         {Drug::SUX, 'S'}}};
    QString caption = QString::fromLatin1(row.menuCaption);
    for (const auto& [drug, key] : keys)
        if (drug == row.code)
            caption.insert(caption.indexOf(QLatin1Char(key)), QLatin1Char('&'));
    return caption;
}

} // namespace

using dialogs::DrugDialog;
using dialogs::IonDialog;

// The drug dialog is made here with the window as parent; the ion dialog waits for the first Ions
// command.
DrugIonCommands::DrugIonCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal),
      drugDialog_(new DrugDialog(window)) {}

void DrugIonCommands::addDrugsTo(QMenu& menu) {
    // Actions follow DrugTable's order, and each lambda captures its own drug's code.
    for (const DrugRow& row : DrugTable)
        namedDrugs_ << menu.addAction(WithAccessKey(row), this,
                                      [this, drug = row.code] { applyDrug(drug); });
    // "X" is taken by Tetrodotoxin's access key.
    unknownDrug_ = menu.addAction("Dr&ug X...", this, &DrugIonCommands::applyUnknownDrug);
    // Hidden until showScenario finds an unknown drug.
    unknownDrug_->setVisible(false);
    menu.addSeparator();
    menu.addAction("&Remove All Drugs", this, &DrugIonCommands::removeAllDrugs);
}

void DrugIonCommands::addIonsTo(QMenuBar& menuBar) {
    ions_ = menuBar.addAction("&Ions", this, &DrugIonCommands::setIons);
}

void DrugIonCommands::showScenario() {
    unknownDrug_->setVisible(experiment_.HasUnknownDrug());
    for (QAction* drug : namedDrugs_)
        drug->setEnabled(!experiment_.Locked(ScenarioLock::Drugs));
    ions_->setEnabled(!experiment_.Locked(ScenarioLock::Ions));
}

std::optional<std::string> DrugIonCommands::askConcentration(const QString& label, float molar) {
    drugDialog_->askFor(
        label, QString::fromStdString(FormatText(" %.4g M", {static_cast<long double>(molar)})));
    // Text refused or a concentration not confirmed: the dialog again, with what was typed.
    std::string typed;
    // Cancel returns with the experiment untouched; a refused text reopens the dialog still
    // holding what was typed.
    do {
        if (modal_.exec(*drugDialog_) != QDialog::Accepted)
            return std::nullopt;
        typed = WithPointDecimals(drugDialog_->typedConcentration()).toUtf8().toStdString();
    } while (!ConcentrationAccepted(modal_, label, typed, ConcentrationOf::Drug));
    return typed;
}

void DrugIonCommands::applyDrug(Drug drug) {
    // Refused while records are held, before any dialog opens.
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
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
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    // A stale menu or key can still reach this without an unknown drug; nothing is asked then.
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
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    experiment_.RemoveAllDrugs();
    emit preparationChanged();
}

void DrugIonCommands::setIons() {
    if (RefusedWhileRecordsHeld(experiment_, modal_))
        return;
    if (experiment_.Locked(ScenarioLock::Ions))
        return;
    // Made once, with its check attached once; later calls reuse the same dialog.
    if (ionDialog_ == nullptr) {
        ionDialog_ = new IonDialog(experiment_, window_);
        ionDialog_->setCheck([this](Ion ion, const std::string& typed) {
            // The question names the ion as "External " followed by its table name.
            const QString what = "External " + QString::fromLatin1(IonTable[IndexOf(ion)].name);
            return ConcentrationAccepted(modal_, what, typed, ConcentrationOf::Ion);
        });
    }
    // The dialog's result is not read and no preparationChanged is emitted here.
    modal_.exec(*ionDialog_);
}

} // namespace tav::gui
