#include "drug_ion_commands.h"

#include "concentration_check.h"
#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "modal_runner.h"
#include "text_numbers.h"
#include "typed_decimals.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <array>
#include <utility>

namespace tav::gui {

namespace {

// The drug's menu caption with its access key marked: each a different letter in the menu, none
// the R of "Remove All Drugs".
QString WithAccessKey(const DrugRow& row) {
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

DrugIonCommands::DrugIonCommands(QWidget* window, Experiment& experiment, ModalRunner& modal)
    : QObject(window), window_(window), experiment_(experiment), modal_(modal),
      drugDialog_(new DrugDialog(window)) {}

void DrugIonCommands::addDrugsTo(QMenu& menu) {
    for (const DrugRow& row : DrugTable)
        menu.addAction(WithAccessKey(row), this, [this, drug = row.code] { applyDrug(drug); });
    menu.addSeparator();
    menu.addAction("&Remove All Drugs", this, &DrugIonCommands::removeAllDrugs);
}

void DrugIonCommands::addIonsTo(QMenuBar& menuBar) {
    menuBar.addAction("&Ions", this, &DrugIonCommands::setIons);
}

void DrugIonCommands::applyDrug(Drug drug) {
    drugDialog_->lbDrug->setText(QString::fromLatin1(RowOf(drug).dialogName));
    drugDialog_->edConc->setText(QString::fromStdString(
        FormatText(" %.4g M", {static_cast<long double>(experiment_.DrugConcentration(drug))})));
    const QString name = drugDialog_->lbDrug->text();
    // Text refused or a concentration not confirmed: the dialog again, with what was typed.
    std::string typed;
    do {
        if (modal_.exec(*drugDialog_) != QDialog::Accepted)
            return;
        typed = WithPointDecimals(drugDialog_->edConc->text()).toUtf8().toStdString();
    } while (!ConcentrationAccepted(modal_, name, typed, ConcentrationOf::Drug));
    experiment_.ApplyDrug(drug, typed);
    emit preparationChanged();
}

void DrugIonCommands::removeAllDrugs() {
    experiment_.RemoveAllDrugs();
    emit preparationChanged();
}

void DrugIonCommands::setIons() {
    if (ionDialog_ == nullptr) {
        ionDialog_ = new IonDialog(experiment_, window_);
        ionDialog_->setCheck([this](Ion ion, const std::string& typed) {
            const QString what = "External " + QString::fromLatin1(IonTable[IndexOf(ion)].name);
            return ConcentrationAccepted(modal_, what, typed, ConcentrationOf::Ion);
        });
    }
    modal_.exec(*ionDialog_);
}

} // namespace tav::gui
