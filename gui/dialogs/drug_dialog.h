#pragma once

// "Set Concentration": the dialog shared by the six drugs. It names the drug and holds the
// concentration text; OK accepts, Cancel rejects.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace tav::gui::dialogs {

class DrugDialog : public QDialog {
    Q_OBJECT
public:
    explicit DrugDialog(QWidget* parent = nullptr);

    // Names the drug asked about and puts `concentration` in the box.
    void askFor(const QString& drug, const QString& concentration);
    // The concentration as the student left it in the box.
    [[nodiscard]] QString typedConcentration() const;

private:
    QLabel* drugLabel_ = nullptr;
    QLineEdit* concentrationEdit_ = nullptr;
};

} // namespace tav::gui::dialogs
