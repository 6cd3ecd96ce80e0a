#pragma once

// The Drugs and Ions menus: a drug's concentration set in the shared drug dialog, all drugs
// washed out, and the bath's ions set in the ion dialog. Under a scenario, "Drug X..." applies
// its unknown drug (whose name the student never sees), and the drugs or ions it locks cannot
// be changed; Drug X and the wash stay usable.

#include "experiment/experiment.h"

#include <QList>
#include <QObject>

#include <optional>
#include <string>

class QAction;
class QMenu;
class QMenuBar;

namespace tav::gui {

namespace dialogs {
class DrugDialog;
class IonDialog;
} // namespace dialogs
class ModalRunner;

class DrugIonCommands : public QObject {
    Q_OBJECT
public:
    DrugIonCommands(QWidget* window, Experiment& experiment, ModalRunner& modal);

    void addDrugsTo(QMenu& menu);
    void addIonsTo(QMenuBar& menuBar);
    // The commands as the running scenario allows them: Drug X offered when it has an unknown
    // drug, the named drugs and the ion dialog disabled when it locks them.
    void showScenario();

signals:
    void preparationChanged();

private:
    void applyDrug(Drug drug);
    void applyUnknownDrug();
    // The drug dialog for `label` showing `molar`; the typed concentration when accepted.
    [[nodiscard]] std::optional<std::string> askConcentration(const QString& label, float molar);
    void removeAllDrugs();
    void setIons();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    dialogs::DrugDialog* drugDialog_ = nullptr;
    dialogs::IonDialog* ionDialog_ = nullptr;
    QList<QAction*> namedDrugs_; // one per drug of the table
    QAction* unknownDrug_ = nullptr;
    QAction* ions_ = nullptr;
};

} // namespace tav::gui
