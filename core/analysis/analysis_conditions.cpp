/*
 * Builds the heading lines that state what a quantal analysis was made from, each line from its
 * own helper reading the analysis and, where needed, the request's settings. AnalysisConditions
 * calls them in a fixed order: records, threshold, the summation switch, the driving force only
 * when the correction is on and a positive driving force was found, then the mean MEPP and the
 * bath. Each helper returns one line with no line break.
 */
#include "analysis_conditions.h"

#include "text/point_numbers.h"

namespace tav {

namespace {

// The numbers shown are those of the list's first and last entries, and the count is the list's
// size; for example, entries 3 to 40 give "3 to 40 (38 records".
std::string RecordsLine(const QuantalAnalysis& a) {
    if (a.records.empty())
        return "records analysed: none";
    const int32_t count = static_cast<int32_t>(a.records.size());
    std::string line = "records analysed: " + std::to_string(a.records.front().record) + " to " +
                       std::to_string(a.records.back().record) + " (" + std::to_string(count) +
                       (count == 1 ? " record" : " records");
    // The action-potential clause sits inside the left-out clause, so it is written only when at
    // least one record was left out.
    if (a.disturbed > 0) {
        line += "; " + std::to_string(a.disturbed) + " left out of the estimates";
        if (a.actionPotentials > 0)
            line += ", " + std::to_string(a.actionPotentials) + " of them with an action potential";
    }
    if (a.refused > 0)
        line += "; " + std::to_string(a.refused) + " could not be measured";
    // The parenthesis opened after the record numbers closes here, after every optional clause.
    return line + ")";
}

// Which source text is chosen depends only on whether the request's failureThresholdMv tests true;
// the figure shown is always the analysis's own threshold.
std::string ThresholdLine(const AnalysisRequest& request, const QuantalAnalysis& a) {
    return "failure threshold: " + PointFixed(a.failureThresholdMv, 3) + " mV (" +
           (request.settings.failureThresholdMv
                ? "set by the user"
                : "from the data: half the mean MEPP, at least three times the noise") +
           ")";
}

std::string MeppLine(const QuantalAnalysis& a) {
    if (a.meppCount <= 0)
        return "mean MEPP: none found";
    return "mean MEPP: " + PointFixed(a.meppMeanMv, 3) + " mV (" + std::to_string(a.meppCount) +
           " found)";
}

std::string DrivingForceLine(const AnalysisRequest& request, const QuantalAnalysis& a) {
    return "driving force: " + PointFixed(a.drivingForceMv, 1) + " mV (reversal " +
           PointFixed(request.settings.reversalMv, 1) + " mV less resting " +
           PointFixed(a.restingMv, 1) + " mV); EPP / (1 - f EPP / driving force) with f = " +
           PointFixed(request.settings.summationFactor, 2);
}

std::string BathLine(const std::vector<std::string>& bath) {
    if (bath.empty())
        return "bath: normal (no drugs, normal ions)";
    std::string line = "bath:";
    for (const std::string& part : bath)
        line += " " + part;
    return line;
}

} // namespace

std::vector<std::string> AnalysisConditions(const AnalysisRequest& request,
                                            const QuantalAnalysis& analysis,
                                            const std::vector<std::string>& bath) {
    std::vector<std::string> lines{RecordsLine(analysis), ThresholdLine(request, analysis),
                                   std::string("correction for non-linear summation: ") +
                                       (request.settings.correctNonLinearSummation ? "on" : "off")};
    // Without a positive driving force there is nothing to show in the formula, so the line is
    // left out even when the correction is on.
    if (request.settings.correctNonLinearSummation && analysis.drivingForceMv > 0)
        lines.push_back(DrivingForceLine(request, analysis));
    lines.push_back(MeppLine(analysis));
    lines.push_back(BathLine(bath));
    return lines;
}

} // namespace tav
