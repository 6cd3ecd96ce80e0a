#include "ion_dialog.h"

#include "text/concentration_text.h"
#include "text/csv_text.h"
#include "text/text_numbers.h"
#include "widgets/typed_decimals.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <array>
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
    setFixedSize(360, 236);

    IonGroup = new QGroupBox(this);
    IonGroup->setGeometry(8, 4, 344, 184);
    IonGroup->setAccessibleName("Ion concentrations");
    constexpr int columns[] = {44, 144, 244};
    constexpr int boxWidth = 92;
    const char* headings[] = {"External", "Internal", "V.Rev"};
    for (int c = 0; c < 3; ++c) {
        auto* heading = new QLabel(headings[c], IonGroup);
        heading->setGeometry(columns[c] + 4, 12, boxWidth, 18);
    }

    auto box = [&](int row, int column, const QString& name, bool editable) {
        auto* edit = new QLineEdit(IonGroup);
        edit->setGeometry(columns[column], 34 + 28 * row, boxWidth, 22);
        edit->setAccessibleName(name);
        edit->setReadOnly(!editable);
        if (editable)
            edit->installEventFilter(this);
        return edit;
    };
    QLineEdit** external[] = {&edNaCout, &edKCout, &EdClCOut, &edCaCout, &EdMgCout};
    QLineEdit** internal[] = {&edNaCin, &EdKCin, &EdClCin};
    QLineEdit** reversal[] = {&EdNaVRev, &EdKVRev, &EdClVRev};
    for (int row = 0; row < 5; ++row) {
        const QString ion = QString::fromLatin1(IonTable[static_cast<size_t>(row)].name);
        auto* label = new QLabel(ion, IonGroup);
        label->setGeometry(10, 36 + 28 * row, 30, 18);
        *external[row] = box(row, 0, "External " + ion, true);
        label->setBuddy(*external[row]);
        if (row < 3) {
            *internal[row] = box(row, 1, "Internal " + ion, false);
            *reversal[row] = box(row, 2, ion + " reversal potential", false);
        }
    }

    bDefault = new QPushButton("Reset to Normal ", this);
    bDefault->setGeometry(8, 198, 130, 28);
    bOK = new QPushButton("OK", this);
    bOK->setGeometry(190, 198, 75, 28);
    bCancel = new QPushButton("Cancel", this);
    bCancel->setGeometry(277, 198, 75, 28);
    // Enter in a box recomputes the potentials; it must never press a button and close.
    for (QPushButton* button : {bDefault, bOK, bCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(bDefault, &QPushButton::clicked, this, &IonDialog::bDefaultClick);
    connect(bOK, &QPushButton::clicked, this, [this] {
        if (bOKClick())
            accept();
    });
    connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void IonDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

bool IonDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ShowReversalPotentials();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void IonDialog::FillConcentrations() {
    const BathIons ions = experiment_.Ions();
    edNaCout->setText(ExternalMilliMolar(ions[Ion::Na].external));
    edKCout->setText(ExternalMilliMolar(ions[Ion::K].external));
    EdClCOut->setText(ExternalMilliMolar(ions[Ion::Cl].external));
    edCaCout->setText(ExternalMilliMolar(ions[Ion::Ca].external));
    EdMgCout->setText(ExternalMilliMolar(ions[Ion::Mg].external));
    edNaCin->setText(MilliMolar(ions[Ion::Na].internal));
    EdKCin->setText(MilliMolar(ions[Ion::K].internal));
    EdClCin->setText(MilliMolar(ions[Ion::Cl].internal));
}

void IonDialog::FormShow() {
    FillConcentrations();
    ShowReversalPotentials();
}

void IonDialog::ShowReversalPotentials() {
    const BathIons ions = experiment_.Ions();
    const struct {
        Ion code;
        const IonLevels& ion;
        QLineEdit* out;
        QLineEdit* in;
        QLineEdit* vrev;
    } rows[] = {
        {Ion::Na, ions[Ion::Na], edNaCout, edNaCin, EdNaVRev},
        {Ion::K, ions[Ion::K], edKCout, EdKCin, EdKVRev},
        {Ion::Cl, ions[Ion::Cl], EdClCOut, EdClCin, EdClVRev},
    };
    for (const auto& row : rows) {
        const std::optional<float> cout = Typed(row.out, row.ion.external);
        const float cin = Typed(row.in, row.ion.internal).value_or(row.ion.internal);
        const double e =
            cout ? experiment_.ReversalPotentialMv(row.code, *cout, cin) : std::nan("");
        row.vrev->setText(std::isfinite(e) ? QString::fromStdString(FormatText(
                                                 " %.1f mV ", {static_cast<long double>(e)}))
                                           : QString(NoPotential));
        ShowStandardForm(row.out, cout);
    }
    ShowStandardForm(edCaCout, Typed(edCaCout, ions[Ion::Ca].external));
    ShowStandardForm(EdMgCout, Typed(EdMgCout, ions[Ion::Mg].external));
}

bool IonDialog::bOKClick() {
    const BathIons ions = experiment_.Ions();
    std::vector<TypedIon> typed;
    for (const IonRow& row : IonTable) {
        const QString text = ExternalBox(row.code)->text();
        if (text == ExternalMilliMolar(ions[row.code].external))
            continue; // the box still shows the bath as it is
        typed.push_back({row.code, WithPointDecimals(text).toUtf8().toStdString()});
        if (check_ && !check_(row.code, typed.back().text))
            return false;
    }
    experiment_.SetIons(typed);
    return true;
}

QLineEdit* IonDialog::ExternalBox(Ion ion) const {
    const std::array<QLineEdit*, 5> boxes{edNaCout, edKCout, EdClCOut, edCaCout, EdMgCout};
    return boxes[IndexOf(ion)];
}

void IonDialog::bDefaultClick() {
    experiment_.ResetIonsToNormal();
    FillConcentrations();
    ShowReversalPotentials();
}

} // namespace tav::gui::dialogs
