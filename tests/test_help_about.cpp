// The Help menu: the help window opens at its contents, finds topics by keyword, shows its page on
// its own use, and every link in the help leads somewhere; the about box.

#include "gui_harness.h"

#include "dialogs/about_box.h"
#include "dialogs/help_viewer.h"

#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace tav;
using namespace tav::gui;
using namespace tav::gui::dialogs;
using namespace tav::testing;

namespace {

// Sends both the press and the release of Return straight to the widget. sendEvent delivers
// synchronously, so the widget has handled the key before this returns, with no focus or shown
// window needed.
void PressEnter(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Looks the viewer's text browser up under the name "Help text". A const reference is enough,
// because the tests only read its source, scroll bar, cursor and text.
const QTextBrowser& HelpText(const HelpViewer& viewer) {
    return FindControl<QTextBrowser>(viewer, "Help text");
}

// Non-const, unlike HelpText, because the tests type into the keyword box with setText.
QLineEdit& Keyword(const HelpViewer& viewer) {
    return FindControl<QLineEdit>(viewer, "Keyword");
}

QListWidget& Topics(const HelpViewer& viewer) {
    return FindControl<QListWidget>(viewer, "Topics");
}

// Strips the fragment so that the page compares equal to HelpPage() or UsingHelpPage() whatever
// anchor the viewer scrolled to.
QUrl Page(const HelpViewer& viewer) {
    return HelpText(viewer).source().adjusted(QUrl::RemoveFragment);
}

// Reads the page from the Qt resource system by prefixing ':' to the URL path, so a path "/a.html"
// is read from ":/a.html". A resource that cannot be opened gives an empty string, which the link
// test takes as a missing page.
QString ReadPage(const QUrl& page) {
    QFile file(QLatin1Char(':') + page.path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(HelpViewer, ContentsOpensAtTheTopOfTheHelpFromAnywhere) {
    GuiHarness h;
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    // Somewhere far down the main page first, then on the other page.
    viewer->openTopic(viewer->findTopics("diaminopyridine").front(), "diaminopyridine");
    // Without a scroll position above zero here, the later check that Contents scrolls back to
    // zero would pass without testing anything.
    ASSERT_GT(HelpText(*viewer).verticalScrollBar()->value(), 0);
    h.trigger("How to Use Help");

    h.trigger("Contents");
    // Comparing the pointer before and after the command shows that Contents reuses the viewer
    // instead of building a new window.
    EXPECT_EQ(h.part<HelpCommands>().helpViewer(), viewer) << "the help window is made once";
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    // script->dialogs counts the dialogs the harness was asked to run modally. Zero here means the
    // help window was only shown.
    EXPECT_EQ(h.script->dialogs, 0) << "the help window does not run modally";
    EXPECT_EQ(Page(*viewer), HelpViewer::HelpPage());
    EXPECT_EQ(HelpText(*viewer).verticalScrollBar()->value(), 0);
    EXPECT_EQ(viewer->currentSection(), "contents");
    // The text check shows that a page really loaded, not just that the source URL was set.
    EXPECT_TRUE(HelpText(*viewer).toPlainText().contains("Guided experiments"));
}

TEST(HelpViewer, HowToUseHelpShowsTheUsagePageAndBackReturns) {
    GuiHarness h;
    h.trigger("Contents");
    h.trigger("How to Use Help");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(Page(*viewer), HelpViewer::UsingHelpPage());
    EXPECT_EQ(viewer->currentSection(), "using-help");
    EXPECT_EQ(HelpText(*viewer).verticalScrollBar()->value(), 0);
    EXPECT_TRUE(HelpText(*viewer).toPlainText().contains("Searching for a word"));

    // Back is enabled because Contents was opened first, which put a page into the viewer's
    // history.
    ASSERT_TRUE(FindControl<QPushButton>(*viewer, "Back").isEnabled());
    FindControl<QPushButton>(*viewer, "Back").click();
    EXPECT_EQ(Page(*viewer), HelpViewer::HelpPage());
    // Going back leaves the usage page ahead in the history, so Forward becomes enabled.
    EXPECT_TRUE(FindControl<QPushButton>(*viewer, "Forward").isEnabled());
}

TEST(HelpViewer, SearchStartsEmptyWithEveryTopicListed) {
    GuiHarness h;
    // The word is typed before the menu command so the test can see that Search for Help clears
    // text left from earlier. helpViewer() already gives a viewer before any help command has run.
    Keyword(*h.part<HelpCommands>().helpViewer()).setText("stale word");
    h.trigger("Search for Help On...");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(Keyword(*viewer).text().isEmpty());
    // An empty keyword gives every topic, and the list must hold exactly one row per topic.
    const auto all = viewer->findTopics("");
    // A lower bound keeps a nearly empty index from making the count comparison pass trivially.
    ASSERT_GT(all.size(), 30u);
    ASSERT_EQ(Topics(*viewer).count(), static_cast<int>(all.size()));
    // The list follows findTopics order, so row 0 is the first topic of the main page.
    EXPECT_EQ(Topics(*viewer).item(0)->text(), "The Virtual T.A.V. Help");
    // The page on using the window is searched too.
    EXPECT_EQ(all.back().page, HelpViewer::UsingHelpPage());
}

TEST(HelpViewer, EnterOnAKeywordOpensTheBestTopicAtTheWord) {
    // One keyword per row, with the topic that must rank first, the section Enter must open, and
    // the word that must be selected there.
    struct Row {
        const char* keyword;
        const char* firstTitle; // the topic listed first
        const char* section;    // where Enter leads
        const char* selected;   // the word selected there, lower case
    };
    const Row rows[] = {
        // only one title holds the drug's name
        {"tubocurarine", "2. Tubocurarine and its reversal by neostigmine", "exp-tubocurarine",
         "tubocurarine"},
        // case ignored; a blank matches a hyphen
        {"MU CONOTOXIN", "4. Tetrodotoxin and mu-conotoxin on nerve and muscle", "exp-toxins",
         "mu-conotoxin"},
        // a word found only in the text of its topics, not in any title
        {"failures", "3. Calcium, magnesium and the number of quanta", "exp-quanta", "failures"},
        // a topic on the other page
        {"how to use help", "How to Use Help", "using-help", "how to use help"},
    };
    GuiHarness h;
    h.trigger("Search for Help On...");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keyword);
        Keyword(*viewer).setText(row.keyword);
        // ASSERT rather than EXPECT, because item(0) below would be null on an empty list.
        ASSERT_GT(Topics(*viewer).count(), 0);
        EXPECT_EQ(Topics(*viewer).item(0)->text(), row.firstTitle);
        // Enter in the keyword box opens the topic listed first.
        PressEnter(&Keyword(*viewer));
        EXPECT_EQ(viewer->currentSection(), row.section);
        // The selection is lowered because the word may be capitalised where it appears in the
        // text.
        EXPECT_EQ(HelpText(*viewer).textCursor().selectedText().toLower(), row.selected);
    }

    // Clicking a later topic opens that one.
    Keyword(*viewer).setText("neostigmine");
    // At least three rows are needed so that item(2) exists.
    ASSERT_GT(Topics(*viewer).count(), 2);
    const auto topics = viewer->findTopics("neostigmine");
    // The signal is emitted directly instead of simulating a mouse click. Row 2 of the list must
    // then be findTopics()[2], because the list keeps the same order.
    emit Topics(*viewer).itemClicked(Topics(*viewer).item(2));
    EXPECT_EQ(viewer->currentSection(), topics[2].anchor);
    EXPECT_EQ(HelpText(*viewer).textCursor().selectedText().toLower(), "neostigmine");
}

TEST(HelpViewer, AWordNoTopicMentionsListsNothingToOpen) {
    GuiHarness h;
    h.trigger("Contents");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    Keyword(*viewer).setText("xylophone");
    EXPECT_TRUE(viewer->findTopics("xylophone").empty());
    // Even with no match the list shows one row, a notice with no item flags, so it cannot be
    // selected or enabled.
    ASSERT_EQ(Topics(*viewer).count(), 1);
    EXPECT_EQ(Topics(*viewer).item(0)->flags(), Qt::NoItemFlags);
    // Neither Enter nor a click on the notice may open anything, so the viewer stays at the
    // contents where the Contents command left it.
    PressEnter(&Keyword(*viewer));
    emit Topics(*viewer).itemClicked(Topics(*viewer).item(0));
    EXPECT_EQ(viewer->currentSection(), "contents");
    // Blanks and hyphens alone are no keyword: every topic.
    EXPECT_EQ(viewer->findTopics(" - ").size(), viewer->findTopics("").size());
}

// A link to a missing anchor scrolls nowhere; every link of both pages must name a topic.
TEST(HelpViewer, EveryLinkLeadsToATopic) {
    GuiHarness h;
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    // Every topic is keyed as "file#anchor", the same form each link is reduced to below.
    QSet<QString> targets;
    for (const auto& topic : viewer->findTopics(""))
        targets.insert(topic.page.fileName() + '#' + topic.anchor);
    int links = 0;
    for (const QUrl& page : {HelpViewer::HelpPage(), HelpViewer::UsingHelpPage()}) {
        // Parsing with setHtml stores each link's target in the anchorHref of its fragment's
        // character format, which the loops below read.
        QTextDocument document;
        document.setHtml(ReadPage(page));
        ASSERT_FALSE(document.isEmpty()) << page.toString().toStdString();
        // Walks every block and every fragment in it. A link split over several differently
        // formatted fragments is checked and counted once per fragment.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (href.isEmpty())
                    continue;
                // Resolves the link against the page holding it. For example "#exp-toxins" on the
                // main page becomes that page's file with fragment "exp-toxins", and a link to the
                // other page keeps its own file name.
                const QUrl target = page.resolved(QUrl(href));
                const QString key = target.fileName() + '#' + target.fragment();
                // A link to a whole page only needs that page to be readable. A link with an
                // anchor must name a topic.
                if (target.fragment().isEmpty())
                    EXPECT_FALSE(ReadPage(target).isEmpty()) << href.toStdString();
                else
                    EXPECT_TRUE(targets.contains(key)) << href.toStdString();
                ++links;
            }
        }
    }
    // A lower bound keeps a parse that finds almost no links from passing.
    EXPECT_GT(links, 40);
}

TEST(AboutBox, ShowsNameVersionAndPurposeModallyAndOkClosesIt) {
    GuiHarness h;
    AboutBox* box = nullptr;
    bool visibleBeforeOk = false;
    bool closedByOk = false;
    QPoint centre;
    // The harness calls onDialog instead of running the dialog modally and uses its return value
    // as the result. Showing the dialog and processing events lays it out and places it, so its
    // visibility and centre can be read before OK is clicked.
    h.script->onDialog = [&](QDialog& dialog) {
        box = qobject_cast<AboutBox*>(&dialog);
        // Any dialog other than the about box is turned down at once.
        if (box == nullptr)
            return int(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        visibleBeforeOk = dialog.isVisible();
        centre = dialog.frameGeometry().center();
        FindControl<QPushButton>(*box, "OK").click();
        closedByOk = !dialog.isVisible();
        // Returning the dialog's own result means the result seen by the caller is the one the OK
        // button set.
        return dialog.result();
    };
    h.trigger("About...");
    ASSERT_EQ(h.script->dialogs, 1);
    ASSERT_NE(box, nullptr);
    // The box found among the harness parts must be the very object that was run, so it is built
    // only once.
    EXPECT_EQ((&h.part<AboutBox>()), box) << "the about box is made once";
    EXPECT_TRUE(visibleBeforeOk);
    EXPECT_TRUE(closedByOk);
    EXPECT_EQ(box->result(), QDialog::Accepted);

    EXPECT_EQ(box->windowTitle(), "About");
    // Equal minimum and maximum sizes mean the user cannot resize the box.
    EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "fixed dialog border";
    const QPoint screenCentre = box->screen()->availableGeometry().center();
    // Two pixels of tolerance allow for rounding when the centre is computed from an odd width or
    // height.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);

    const QFrame& panel = FindControl<QFrame>(*box, "About the program");
    EXPECT_EQ(panel.frameShape(), QFrame::Panel);
    EXPECT_EQ(panel.frameShadow(), QFrame::Raised);
    // Each label is read out as the text it shows.
    const QLabel& name = FindControl<QLabel>(*box, "The Virtual T.A.V.");
    const QLabel& version = FindControl<QLabel>(*box, "Version 2.1");
    const QLabel& purpose = FindControl<QLabel>(
        *box,
        "A simulation of an electrophysiological experiment at a rat neuromuscular junction.");
    for (const QLabel* label : {&name, &version, &purpose}) {
        EXPECT_EQ(label->parentWidget(), &panel);
        // Each label must sit directly on the panel, and its accessible name must equal its shown
        // text.
        EXPECT_EQ(label->text(), label->accessibleName());
    }
    EXPECT_TRUE(name.alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(purpose.alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(purpose.wordWrap());
    const QPushButton& ok = FindControl<QPushButton>(*box, "OK");
    EXPECT_EQ(ok.text(), "OK");
    // The button's top edge must lie below the panel's bottom edge.
    EXPECT_GT(ok.y(), panel.geometry().bottom()) << "OK lies below the panel";
}
