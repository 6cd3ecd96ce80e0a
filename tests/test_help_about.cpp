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

void PressEnter(QWidget* widget) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QUrl Page(const HelpViewer& viewer) {
    return viewer.browser->source().adjusted(QUrl::RemoveFragment);
}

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
    ASSERT_GT(viewer->browser->verticalScrollBar()->value(), 0);
    h.trigger("How to Use Help");

    h.trigger("Contents");
    EXPECT_EQ(h.part<HelpCommands>().helpViewer(), viewer) << "the help window is made once";
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_EQ(h.script->dialogs, 0) << "the help window does not run modally";
    EXPECT_EQ(Page(*viewer), HelpViewer::HelpPage());
    EXPECT_EQ(viewer->browser->verticalScrollBar()->value(), 0);
    EXPECT_EQ(viewer->currentSection(), "contents");
    EXPECT_TRUE(viewer->browser->toPlainText().contains("Guided experiments"));
}

TEST(HelpViewer, HowToUseHelpShowsTheUsagePageAndBackReturns) {
    GuiHarness h;
    h.trigger("Contents");
    h.trigger("How to Use Help");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(Page(*viewer), HelpViewer::UsingHelpPage());
    EXPECT_EQ(viewer->currentSection(), "using-help");
    EXPECT_EQ(viewer->browser->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(viewer->browser->toPlainText().contains("Searching for a word"));

    ASSERT_TRUE(viewer->bBack->isEnabled());
    viewer->bBack->click();
    EXPECT_EQ(Page(*viewer), HelpViewer::HelpPage());
    EXPECT_TRUE(viewer->bForward->isEnabled());
}

TEST(HelpViewer, SearchStartsEmptyWithEveryTopicListed) {
    GuiHarness h;
    h.part<HelpCommands>().helpViewer()->edKeyword->setText("stale word");
    h.trigger("Search for Help On...");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->edKeyword->text().isEmpty());
    const auto all = viewer->findTopics("");
    ASSERT_GT(all.size(), 30u);
    ASSERT_EQ(viewer->lbTopics->count(), static_cast<int>(all.size()));
    EXPECT_EQ(viewer->lbTopics->item(0)->text(), "The Virtual T.A.V. Help");
    // The page on using the window is searched too.
    EXPECT_EQ(all.back().page, HelpViewer::UsingHelpPage());
}

TEST(HelpViewer, EnterOnAKeywordOpensTheBestTopicAtTheWord) {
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
        viewer->edKeyword->setText(row.keyword);
        ASSERT_GT(viewer->lbTopics->count(), 0);
        EXPECT_EQ(viewer->lbTopics->item(0)->text(), row.firstTitle);
        PressEnter(viewer->edKeyword);
        EXPECT_EQ(viewer->currentSection(), row.section);
        EXPECT_EQ(viewer->browser->textCursor().selectedText().toLower(), row.selected);
    }

    // Clicking a later topic opens that one.
    viewer->edKeyword->setText("neostigmine");
    ASSERT_GT(viewer->lbTopics->count(), 2);
    const auto topics = viewer->findTopics("neostigmine");
    emit viewer->lbTopics->itemClicked(viewer->lbTopics->item(2));
    EXPECT_EQ(viewer->currentSection(), topics[2].anchor);
    EXPECT_EQ(viewer->browser->textCursor().selectedText().toLower(), "neostigmine");
}

TEST(HelpViewer, AWordNoTopicMentionsListsNothingToOpen) {
    GuiHarness h;
    h.trigger("Contents");
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    viewer->edKeyword->setText("xylophone");
    EXPECT_TRUE(viewer->findTopics("xylophone").empty());
    ASSERT_EQ(viewer->lbTopics->count(), 1);
    EXPECT_EQ(viewer->lbTopics->item(0)->flags(), Qt::NoItemFlags);
    PressEnter(viewer->edKeyword);
    emit viewer->lbTopics->itemClicked(viewer->lbTopics->item(0));
    EXPECT_EQ(viewer->currentSection(), "contents");
    // Blanks and hyphens alone are no keyword: every topic.
    EXPECT_EQ(viewer->findTopics(" - ").size(), viewer->findTopics("").size());
}

// A link to a missing anchor scrolls nowhere; every link of both pages must name a topic.
TEST(HelpViewer, EveryLinkLeadsToATopic) {
    GuiHarness h;
    HelpViewer* viewer = h.part<HelpCommands>().helpViewer();
    QSet<QString> targets;
    for (const auto& topic : viewer->findTopics(""))
        targets.insert(topic.page.fileName() + '#' + topic.anchor);
    int links = 0;
    for (const QUrl& page : {HelpViewer::HelpPage(), HelpViewer::UsingHelpPage()}) {
        QTextDocument document;
        document.setHtml(ReadPage(page));
        ASSERT_FALSE(document.isEmpty()) << page.toString().toStdString();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QString href = it.fragment().charFormat().anchorHref();
                if (href.isEmpty())
                    continue;
                const QUrl target = page.resolved(QUrl(href));
                const QString key = target.fileName() + '#' + target.fragment();
                if (target.fragment().isEmpty())
                    EXPECT_FALSE(ReadPage(target).isEmpty()) << href.toStdString();
                else
                    EXPECT_TRUE(targets.contains(key)) << href.toStdString();
                ++links;
            }
        }
    }
    EXPECT_GT(links, 40);
}

TEST(AboutBox, ShowsNameVersionAndPurposeModallyAndOkClosesIt) {
    GuiHarness h;
    AboutBox* box = nullptr;
    bool visibleBeforeOk = false;
    bool closedByOk = false;
    QPoint centre;
    h.script->onDialog = [&](QDialog& dialog) {
        box = qobject_cast<AboutBox*>(&dialog);
        if (box == nullptr)
            return int(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        visibleBeforeOk = dialog.isVisible();
        centre = dialog.frameGeometry().center();
        box->OKButton->click();
        closedByOk = !dialog.isVisible();
        return dialog.result();
    };
    h.trigger("About...");
    ASSERT_EQ(h.script->dialogs, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ((&h.part<AboutBox>()), box) << "the about box is made once";
    EXPECT_TRUE(visibleBeforeOk);
    EXPECT_TRUE(closedByOk);
    EXPECT_EQ(box->result(), QDialog::Accepted);

    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "fixed dialog border";
    const QPoint screenCentre = box->screen()->availableGeometry().center();
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);

    EXPECT_EQ(box->Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(box->Panel1->frameShadow(), QFrame::Raised);
    for (QLabel* label : {box->ProductName, box->Version, box->Comments})
        EXPECT_EQ(label->parentWidget(), box->Panel1);
    EXPECT_EQ(box->ProductName->text(), "The Virtual T.A.V.");
    EXPECT_TRUE(box->ProductName->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(box->Version->text(), "Version 2.1");
    EXPECT_EQ(box->Comments->text(),
              "A simulation of an electrophysiological experiment at a rat neuromuscular "
              "junction.");
    EXPECT_TRUE(box->Comments->alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(box->Comments->wordWrap());
    EXPECT_EQ(box->OKButton->text(), "OK");
    EXPECT_GT(box->OKButton->y(), box->Panel1->geometry().bottom()) << "OK lies below the panel";
}
