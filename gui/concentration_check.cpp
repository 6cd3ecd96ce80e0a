/*
 * Decides whether a typed concentration may be applied, warning about unreadable text and asking
 * before an implausible value.
 */
#include "concentration_check.h"

#include "modal_runner.h"

namespace tav::gui {

using widgets::Prompts;

bool ConcentrationAccepted(ModalRunner& modal, const QString& what, const std::string& typed,
                           ConcentrationOf whose) {
    const ConcentrationReading reading = ReadConcentration(typed, whose);
    switch (reading.outcome) {
    case ConcentrationReading::Outcome::Blank:
        return true;
    case ConcentrationReading::Outcome::Refused:
        modal.warn(what + ": " + QString::fromStdString(reading.problem));
        return false;
    case ConcentrationReading::Outcome::Read:
        break;
    }
    // A plausible value passes without a prompt. Otherwise the student's answer to the warning
    // question decides, and declining returns false.
    return PlausibleConcentration(reading.value, whose) ||
           modal.ask(QString::fromStdString(
                         ImplausibleConcentrationQuestion(what.toStdString(), typed, whose)),
                     Prompts::Kind::Warning);
}

} // namespace tav::gui
