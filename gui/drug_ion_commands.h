#pragma once

// The Drugs and Ions menus: a drug's concentration set in the shared drug dialog, all drugs
// washed out, and the bath's ions set in the ion dialog.

#include "experiment/experiment.h"

#include <QObject>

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

signals:
    void preparationChanged();

private:
    void applyDrug(Drug drug);
    void removeAllDrugs();
    void setIons();

    QWidget* window_;
    Experiment& experiment_;
    ModalRunner& modal_;
    dialogs::DrugDialog* drugDialog_ = nullptr;
    dialogs::IonDialog* ionDialog_ = nullptr;
};

} // namespace tav::gui
