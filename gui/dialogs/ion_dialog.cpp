#include "ion_dialog.h"

#include "text/concentration_text.h"
#include "text/csv_text.h"
#include "text/text_numbers.h"
#include "text_room.h"
#include "widgets/typed_decimals.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace tav::gui::dialogs {

using widgets::WithPointDecimals;

namespace {

QString MilliMolar(float value) {
    return QString::fromStdString(FormatText(" %.1f mM", {static_cast<long double>(value)}));
}

// An external box's text: MilliMolar, or the shortest exact decimal where one decimal would
// change the value, since a box shown and stored again must not round the bath (0.25 mM of
// calcium stays 0.25).
QString ExternalMilliMolar(float value) {
    const QString oneDecimal = MilliMolar(value);
    const ConcentrationReading reading =
        ReadConcentration(oneDecimal.toStdString(), ConcentrationOf::Ion);
    if (reading.outcome == ConcentrationReading::Outcome::Read && reading.value == value)
        return oneDecimal;
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about " " + string.
    std::string text(1, ' ');
    return QString::fromStdString(text.append(PlainDecimal(value)).append(" mM"));
}

// The concentration in `box`: `present` when it is blank, none when it cannot be read.
std::optional<float> Typed(const QLineEdit* box, float present) {
    const ConcentrationReading reading = ReadConcentration(
        WithPointDecimals(box->text()).toUtf8().toStdString(), ConcentrationOf::Ion);
    switch (reading.outcome) {
    case ConcentrationReading::Outcome::Read:
        return reading.value;
    case ConcentrationReading::Outcome::Blank:
        return present;
    case ConcentrationReading::Outcome::Refused:
        break;
    }
    return std::nullopt;
}

// Rewrites `box` in the standard form when it can be read; text that cannot stays for OK to refuse.
void ShowStandardForm(QLineEdit* box, std::optional<float> value) {
    if (value)
        box->setText(ExternalMilliMolar(*value));
}

} // namespace

IonDialog::IonDialog(Experiment& experiment, QWidget* parent)
    : QDialog(parent), experiment_(experiment) {
    setWindowTitle("Set Ion Concentrations");
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize); // as large as its texts, not resizable
    layout->addWidget(makeIonGroup());
    layout->addLayout(makeButtonRow());
}

// A row for each ion: its name, the external box, and for the first three the internal box and
// the reversal potential, under the columns' headings.
QWidget* IonDialog::makeIonGroup() {
    auto* group = new QGroupBox(this);
    group->setAccessibleName("Ion concentrations");
    auto* grid = new QGridLayout(group);
    const char* headings[] = {"External", "Internal", "V.Rev"};
    for (int c = 0; c < 3; ++c)
        grid->addWidget(new QLabel(headings[c], group), 0, c + 1);

    auto box = [&](int row, int column, const QString& name, bool editable) {
        auto* edit = new QLineEdit(group);
        KeepRoomFor(*edit, QStringLiteral(" -183.0 mV "), Room::AtLeast);
        edit->setAccessibleName(name);
        edit->setReadOnly(!editable);
        if (editable)
            edit->installEventFilter(this);
        grid->addWidget(edit, row + 1, column + 1);
        return edit;
    };
    for (size_t i = 0; i < IonTable.size(); ++i) {
        const int row = static_cast<int>(i);
        const QString ion = QString::fromLatin1(IonTable[i].name);
        auto* label = new QLabel(ion, group);
        grid->addWidget(label, row + 1, 0);
        IonBoxes& boxes = boxes_[i];
        boxes.externalEdit = box(row, 0, "External " + ion, true);
        label->setBuddy(boxes.externalEdit);
        if (row < 3) {
            boxes.internalEdit = box(row, 1, "Internal " + ion, false);
            boxes.potentialEdit = box(row, 2, ion + " reversal potential", false);
        }
    }
    return group;
}

QLayout* IonDialog::makeButtonRow() {
    auto* resetButton = new QPushButton("Reset to Normal ", this);
    auto* okButton = new QPushButton("OK", this);
    auto* cancelButton = new QPushButton("Cancel", this);
    // Enter in a box recomputes the potentials; it must never press a button and close.
    for (QPushButton* button : {resetButton, okButton, cancelButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(resetButton, &QPushButton::clicked, this, &IonDialog::resetToNormal);
    connect(okButton, &QPushButton::clicked, this, [this] {
        if (applyTypedConcentrations())
            accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(resetButton);
    row->addStretch();
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}

void IonDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        showBath();
}

bool IonDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            showReversalPotentials();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IonDialog::fillConcentrations() {
    const BathIons ions = experiment_.Ions();
    for (size_t i = 0; i < IonTable.size(); ++i) {
        const IonLevels& ion = ions.levels[i];
        boxes_[i].externalEdit->setText(ExternalMilliMolar(ion.external));
        if (boxes_[i].internalEdit != nullptr)
            boxes_[i].internalEdit->setText(MilliMolar(ion.internal));
    }
}

void IonDialog::showBath() {
    fillConcentrations();
    showReversalPotentials();
}

void IonDialog::showReversalPotentials() {
    const BathIons ions = experiment_.Ions();
    for (size_t i = 0; i < IonTable.size(); ++i) {
        const IonBoxes& boxes = boxes_[i];
        const IonLevels& ion = ions.levels[i];
        const std::optional<float> cout = Typed(boxes.externalEdit, ion.external);
        if (boxes.potentialEdit != nullptr) {
            const float cin = Typed(boxes.internalEdit, ion.internal).value_or(ion.internal);
            const double e =
                cout ? experiment_.ReversalPotentialMv(IonTable[i].code, *cout, cin) : std::nan("");
            boxes.potentialEdit->setText(
                std::isfinite(e)
                    ? QString::fromStdString(FormatText(" %.1f mV ", {static_cast<long double>(e)}))
                    : QString(NoPotential));
        }
        ShowStandardForm(boxes.externalEdit, cout);
    }
}

bool IonDialog::applyTypedConcentrations() {
    const BathIons ions = experiment_.Ions();
    std::vector<TypedIon> typed;
    for (size_t i = 0; i < IonTable.size(); ++i) {
        const IonRow& row = IonTable[i];
        const QString text = boxes_[i].externalEdit->text();
        if (text == ExternalMilliMolar(ions.levels[i].external))
            continue; // the box still shows the bath as it is
        typed.push_back({row.code, WithPointDecimals(text).toUtf8().toStdString()});
        if (check_ && !check_(row.code, typed.back().text))
            return false;
    }
    experiment_.SetIons(typed);
    return true;
}

void IonDialog::resetToNormal() {
    experiment_.ResetIonsToNormal();
    showBath();
}

} // namespace tav::gui::dialogs
