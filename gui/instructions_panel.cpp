#include "instructions_panel.h"

#include "widgets/pixel_font.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tav::gui {

using widgets::PixelFont;

namespace {

constexpr int PanelWidth = 200;

// The title, a blank line, then the instructions' lines as the teacher wrote them.
QString InstructionsText(const Scenario& scenario) {
    QStringList lines;
    if (!scenario.title.empty())
        lines << QString::fromStdString(scenario.title) << QString();
    for (const std::string& line : scenario.instructions)
        lines << QString::fromStdString(line);
    return lines.join('\n');
}

} // namespace

InstructionsPanel::InstructionsPanel(QWidget* parent) : QGroupBox(" Instructions ", parent) {
    setFont(PixelFont("Arial", 12));
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setAccessibleName("Instructions");
    // As the window's other memos: read by assistive tools, selectable by the mouse, not
    // visited by Tab.
    text_->setFocusPolicy(Qt::NoFocus);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(text_);
    setFixedWidth(PanelWidth);
    hide();
}

void InstructionsPanel::showScenario(const ScenarioSession* session) {
    setVisible(session != nullptr);
    const QString text = session != nullptr ? InstructionsText(session->scenario) : QString();
    if (text == text_->toPlainText())
        return;
    text_->setPlainText(text);
    QAccessibleTextUpdateEvent changed(text_, 0, QString(), text);
    QAccessible::updateAccessibility(&changed);
}

} // namespace tav::gui
