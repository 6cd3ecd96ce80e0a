#pragma once

// Putting the experiment on paper and into files: printing the displayed records and the printer
// setup, exporting records as CSV and the display as an image, and copying the readout and the
// display. Every file is written whole beside its target and renamed over it, as saving does.

#include "experiment/experiment.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string_view>

class QMenu;
class QPrinter;

namespace tav::gui {

namespace dialogs {
class PrintDialog;
}
class DisplayController;
class ModalRunner;
class StatusPanel;

class PrintExportCommands : public QObject {
    Q_OBJECT
public:
    PrintExportCommands(QWidget* window, Experiment& experiment, ModalRunner& modal,
                        DisplayController& display, StatusPanel& status);
    ~PrintExportCommands() override;

    void addExportTo(QMenu& menu);
    void addPrintTo(QMenu& menu);
    void addCopyTo(QMenu& menu);

    // The print dialog, made at its first use and kept, with the margins typed in it.
    dialogs::PrintDialog* printDialog();

private:
    void print();
    void printSetup();
    void exportRecords();
    void exportImage();
    void copyReadout();
    void copyDisplay();
    // Writes an export whole; a failure is told, naming `what` ("Records").
    void writeExport(const QString& target, std::string_view bytes, const QString& what);
    QPrinter& chosenPrinter();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    DisplayController& display_;
    StatusPanel& status_;
    dialogs::PrintDialog* printDialog_ = nullptr;
    // The file chosen in the printer setup that a print has already written since the setup;
    // the next print goes to a new name beside it. Cleared by the printer setup.
    QString printedChosenFile_;
    std::unique_ptr<QPrinter> printer_; // the printer chosen by Print Setup, made at first use
};

} // namespace tav::gui
