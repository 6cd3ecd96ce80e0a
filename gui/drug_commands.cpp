// The Drugs menu and the status memo of drug and ion concentrations.

#include "dialogs/drug_dialog.h"
#include "main_window.h"
#include "text_numbers.h"
#include "typed_decimals.h"

#include <QLabel>
#include <QLineEdit>

namespace tav {

void MainWindow::ApplyDrug(Drug drug) {
    drugDialog_->lbDrug->setText(QString::fromLatin1(RowOf(drug).dialogName));
    drugDialog_->edConc->setText(QString::fromStdString(
        FormatText(" %.4g M", {static_cast<long double>(experiment_.DrugConcentration(drug))})));
    const int result = RunModal([&] { return prompts_.execDialog(*drugDialog_); });
    if (result != QDialog::Accepted)
        return;
    experiment_.ApplyDrug(drug,
                          WithPointDecimals(drugDialog_->edConc->text()).toLatin1().toStdString());
    UpdateStatusMemo(); // the repaint after the dialog ran before the concentration was stored
}

void MainWindow::mnWashClick() {
    experiment_.RemoveAllDrugs();
    pbDisplayPaint();
}

void MainWindow::UpdateStatusMemo() {
    QStringList text;
    for (const std::string& line : experiment_.StatusLines())
        text << QString::fromStdString(line);
    ShowAnnounced(meStatus, text.join('\n'));
}

} // namespace tav
