// The Drugs menu and the status memo of drug and ion concentrations.

#include "dialogs/drug_dialog.h"
#include "display_canvas.h"
#include "main_window.h"
#include "model/concentrations.h"
#include "text_numbers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tav {

namespace {

struct DrugEntry {
    MainWindow::Drug drug;
    const char* name;
    TDrug TModelParameters::*field;
};

constexpr DrugEntry Drugs[] = {
    {MainWindow::Drug::Tub, "Tubocurarine", &TModelParameters::Tub},
    {MainWindow::Drug::TTX, "Tetrodotoxin", &TModelParameters::TTX},
    {MainWindow::Drug::CTX, "Mu-Conotoxin", &TModelParameters::CTX},
    {MainWindow::Drug::NEO, "Neostigmine", &TModelParameters::NEO},
    {MainWindow::Drug::DAP, "3,4-diaminopyridine", &TModelParameters::DAP},
    {MainWindow::Drug::SUX, "Suxamethonium", &TModelParameters::SUX},
};

} // namespace

void MainWindow::ApplyDrug(Drug drug) {
    const DrugEntry* entry = &Drugs[0];
    for (const DrugEntry& e : Drugs)
        if (e.drug == drug)
            entry = &e;
    TDrug& target = state_.Model.*(entry->field);
    drugDialog_->lbDrug->setText(entry->name);
    drugDialog_->edConc->setText(
        QString::fromStdString(FormatText(" %.4g M", {static_cast<long double>(target.Conc)})));
    const int result = RunModal([&] { return prompts_.execDialog(*drugDialog_); });
    if (result != QDialog::Accepted)
        return;
    target.Conc =
        TypedConcentration(drugDialog_->edConc->text().toLatin1().toStdString(), target.Conc);
    UpdateStatusMemo(); // the repaint after the dialog ran before the concentration was stored
}

void MainWindow::mnWashClick() {
    RemoveAllDrugs(state_.Model);
    pbDisplayPaint();
}

void MainWindow::UpdateStatusMemo() {
    const auto lines = StatusLines(state_.Model, state_.NormalModel);
    QStringList text;
    for (const std::string& line : lines)
        text << QString::fromStdString(line);
    meStatus->setPlainText(text.join('\n'));
}

} // namespace tav
