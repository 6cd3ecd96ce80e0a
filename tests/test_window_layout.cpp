// The window's layout with whatever fonts the machine has, at the usual and the large look, at
// its first size and at its smallest: no control covers another or a frame's line or title, and
// every text fits its control. Run once more at twice the device pixel ratio. The dialogs, laid
// out for their texts, grow with the large look and cut none.

#include "gui_harness.h"

#include "dialogs/about_box.h"
#include "dialogs/drug_dialog.h"
#include "dialogs/ion_dialog.h"
#include "dialogs/print_dialog.h"
#include "dialogs/zoom_dialog.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <map>

using namespace tav;
using namespace tav::gui;
using namespace tav::testing;

namespace {

QString NameOf(const QWidget& w) {
    const QString name = w.accessibleName();
    if (!name.isEmpty())
        return name;
    if (const auto* label = qobject_cast<const QLabel*>(&w))
        return label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(&w))
        return button->text();
    if (const auto* group = qobject_cast<const QGroupBox*>(&w))
        return group->title();
    return w.metaObject()->className();
}

// The controls laid out on `parent` (the window's client or a group): visible, and not the inner
// parts of a control.
std::vector<QWidget*> ControlsOn(QWidget& parent) {
    std::vector<QWidget*> controls;
    for (QWidget* c : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && !c->isWindow())
            controls.push_back(c);
    return controls;
}

void ExpectNoOverlap(const std::vector<QWidget*>& controls) {
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << NameOf(*controls[i]).toStdString() << " covers "
                << NameOf(*controls[j]).toStdString();
}

// A group's title lies on its frame's top line, and its controls inside the frame, off its
// lines, and below the title.
void ExpectInsideFrame(QGroupBox& group) {
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    QStyle* style = group.style();
    const QRect frame =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &group);
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    const QFontMetrics metrics(group.font());
    EXPECT_GE(title.width(), metrics.horizontalAdvance(group.title().trimmed()))
        << group.title().toStdString();
    EXPECT_LE(title.right(), frame.right()) << group.title().toStdString();
    // The title interrupts the frame's top line rather than sitting above the frame.
    EXPECT_GT(frame.top(), title.top()) << group.title().toStdString();
    EXPECT_LT(frame.top(), title.bottom()) << group.title().toStdString();
    const QRect inside = frame.adjusted(1, 1, -1, -1);
    for (QWidget* c : ControlsOn(group)) {
        EXPECT_TRUE(inside.contains(c->geometry()))
            << NameOf(*c).toStdString() << " on the frame of " << group.title().toStdString();
        EXPECT_GT(c->geometry().top(), title.bottom())
            << NameOf(*c).toStdString() << " under the title " << group.title().toStdString();
    }
}

// The control's text is shown whole.
void ExpectTextFits(QWidget& w) {
    const QFontMetrics metrics(w.font());
    const std::string name = NameOf(w).toStdString();
    if (auto* label = qobject_cast<QLabel*>(&w)) {
        EXPECT_GE(label->contentsRect().width(),
                  metrics.horizontalAdvance(QString(label->text()).remove(QLatin1Char('&'))))
            << name; // an access key's mark is not shown
        EXPECT_GE(label->contentsRect().height(), metrics.height()) << name;
    } else if (auto* button = qobject_cast<QAbstractButton*>(&w)) {
        EXPECT_GE(button->width(), button->minimumSizeHint().width()) << name;
        EXPECT_GE(button->height(), metrics.height()) << name;
    } else if (auto* box = qobject_cast<QLineEdit*>(&w)) {
        // The box's size hint holds seventeen x; what is left is frame and margins.
        const int chrome =
            box->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        EXPECT_GE(box->width() - chrome, metrics.horizontalAdvance(box->text())) << name;
        EXPECT_GE(box->height(), metrics.height()) << name;
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(&w);
               memo && memo->lineWrapMode() == QPlainTextEdit::NoWrap) {
        const auto margin = static_cast<int>(memo->document()->documentMargin());
        const QStringList lines = memo->toPlainText().split('\n');
        for (const QString& line : lines)
            EXPECT_GE(memo->viewport()->width() - 2 * margin, metrics.horizontalAdvance(line))
                << name << ": " << line.toStdString();
        EXPECT_GE(memo->viewport()->height() - 2 * margin,
                  static_cast<int>(lines.size()) * metrics.lineSpacing())
            << name;
    }
}

void ExpectLaidOutCleanly(GuiHarness& h) {
    QWidget& client = *h.window->centralWidget();
    const std::vector<QWidget*> controls = ControlsOn(client);
    ASSERT_GT(controls.size(), 10u);
    ExpectNoOverlap(controls);
    for (QWidget* c : controls) {
        EXPECT_TRUE(client.rect().contains(c->geometry())) << NameOf(*c).toStdString();
        ExpectTextFits(*c);
        if (auto* group = qobject_cast<QGroupBox*>(c)) {
            const std::vector<QWidget*> inner = ControlsOn(*group);
            ExpectNoOverlap(inner);
            ExpectInsideFrame(*group);
            for (QWidget* i : inner)
                ExpectTextFits(*i);
        }
    }
}

// A sweep gives the time labels their widest texts; the readout shows the widest values.
void ShowWidestTexts(GuiHarness& h) {
    h.Sweep();
    h.control<QScrollBar>("Record").setValue(1);
    h.RunUntilIdle();
    h.control<QPlainTextEdit>("Cursor readout")
        .setPlainText("T=  10.23 ms\nVm= -120.00 mV\nVm= -150.00 mV");
}

} // namespace

TEST(WindowLayout, NothingCoversAnotherAndEveryTextFitsInEachLookAndSize) {
    for (const bool large : {false, true}) {
        for (const bool smallest : {false, true}) {
            SCOPED_TRACE(std::string(large ? "large" : "usual") +
                         (smallest ? ", smallest" : ", first size"));
            GuiHarness h;
            if (large)
                h.trigger("Large Display");
            if (smallest)
                h.window->resize(100, 100);
            QApplication::processEvents();
            if (smallest) {
                EXPECT_EQ(h.window->centralWidget()->size(), h.window->minimumClientSize());
            }
            ShowWidestTexts(h);
            QApplication::processEvents();
            h.RunUntilIdle(); // the display drawn again, and its labels placed, at its size
            ExpectLaidOutCleanly(h);
        }
    }
}

TEST(WindowLayout, TheDisplayGrowsWithTheWindowAndThePanelsKeepTheirSizes) {
    GuiHarness h;
    QWidget& display = h.display();
    QWidget& stimulus = *h.control<QRadioButton>("No Stimulus").parentWidget();
    const QSize displayBefore = display.size();
    const QSize stimulusBefore = stimulus.size();
    h.window->resize(h.window->size() + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(display.size(), displayBefore + QSize(300, 200));
    EXPECT_EQ(stimulus.size(), stimulusBefore);
    h.RunUntilIdle();
    EXPECT_EQ(h.canvas().size(), display.size() * display.devicePixelRatioF());
}

TEST(WindowLayout, LargeDisplayEnlargesEveryControlsTextAndBackAgain) {
    GuiHarness h;
    QWidget& readout = h.control<QPlainTextEdit>("Cursor readout");
    QWidget& button = h.control<QAbstractButton>("Do Sweep");
    QWidget& label = h.control<QLabel>("End time");
    QWidget& radio = h.control<QRadioButton>("No Stimulus");
    const std::vector<QWidget*> controls{&readout, &button, &label, &radio};
    std::vector<int> usual;
    for (QWidget* c : controls)
        usual.push_back(QFontInfo(c->font()).pixelSize());
    h.trigger("Large Display");
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_GE(QFontInfo(controls[i]->font()).pixelSize(), usual[i] * 3 / 2)
            << NameOf(*controls[i]).toStdString();
    h.trigger("Large Display");
    h.trigger("Large Display");
    h.trigger("Large Display"); // the usual look again, after choosing it twice
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ(QFontInfo(controls[i]->font()).pixelSize(), usual[i])
            << NameOf(*controls[i]).toStdString();
}

namespace {

// The dialogs of the window, each made by its command (and cancelled there) so that it shows
// what it shows to a student.
std::vector<QWidget*> Dialogs(GuiHarness& h) {
    h.trigger("Tubocurarine");
    h.trigger("Ions");
    h.trigger("About...");
    return {h.part<ViewCommands>().zoomDialog(), &h.part<dialogs::IonDialog>(),
            &h.part<dialogs::DrugDialog>(), h.part<PrintExportCommands>().printDialog(),
            &h.part<dialogs::AboutBox>()};
}

// Nothing on `parent` (a dialog, a group or a panel) covers another, every text fits its control
// and every control lies inside `parent`; the same within each group and panel.
void ExpectDialogPartLaidOutCleanly(QWidget& parent) {
    const std::vector<QWidget*> controls = ControlsOn(parent);
    ExpectNoOverlap(controls);
    for (QWidget* c : controls) {
        EXPECT_TRUE(parent.rect().contains(c->geometry())) << NameOf(*c).toStdString();
        auto* label = qobject_cast<QLabel*>(c);
        if (label != nullptr && label->wordWrap())
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << NameOf(*c).toStdString();
        else
            ExpectTextFits(*c);
        if (qobject_cast<QGroupBox*>(c) != nullptr || qobject_cast<QFrame*>(c) != nullptr)
            ExpectDialogPartLaidOutCleanly(*c);
    }
}

} // namespace

// Made after Large Display was chosen, or shown before and enlarged with the window.
TEST(DialogLayout, DialogsGrowWithLargeDisplayAndCutNoText) {
    enum class Look { Usual, LargeFirst, LargeLater };
    std::map<QString, int> usualText; // each dialog's text size at the usual look
    for (const Look look : {Look::Usual, Look::LargeFirst, Look::LargeLater}) {
        SCOPED_TRACE(static_cast<int>(look));
        GuiHarness h;
        h.Sweep();
        if (look == Look::LargeFirst)
            h.trigger("Large Display");
        const std::vector<QWidget*> dialogs = Dialogs(h);
        if (look == Look::LargeLater) {
            for (QWidget* dialog : dialogs) {
                dialog->show();
                QApplication::processEvents();
                dialog->hide();
            }
            h.trigger("Large Display");
        }
        for (QWidget* dialog : dialogs) {
            SCOPED_TRACE(dialog->windowTitle().toStdString());
            dialog->show();
            QApplication::processEvents();
            ExpectDialogPartLaidOutCleanly(*dialog);
            const int textSize = QFontInfo(dialog->font()).pixelSize();
            if (look == Look::Usual)
                usualText[dialog->windowTitle()] = textSize;
            else
                EXPECT_GE(textSize, usualText[dialog->windowTitle()] * 3 / 2);
            dialog->hide();
        }
    }
}
