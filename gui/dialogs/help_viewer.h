#pragma once

// The help window: the program's own HTML help (built into the program as a resource) in a
// browser, with a keyword box and a list of the topics that mention the keyword. It is an
// ordinary window beside the main window, not a modal dialog.

#include <QDialog>
#include <QString>
#include <QUrl>

#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTextBrowser;
class QTextDocument;

namespace tav::gui::dialogs {

class HelpViewer : public QDialog {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // The help's main page and the page on using this window.
    static const QUrl& HelpPage();
    static const QUrl& UsingHelpPage();

    // Opens the help at its contents.
    void showContents();
    // Shows the keyword search with `keyword` in the box (selected, with the focus) and the
    // topics that mention it; an empty keyword lists every topic.
    void showSearch(const QString& keyword);
    // Opens the page on using this window.
    void showHowToUse();

    // A titled section of a help page.
    struct Topic {
        QUrl page;
        QString anchor;
        QString title;
    };
    // Topics whose title or text holds `keyword`, ignoring case, with blanks and hyphens counted
    // alike ("mu conotoxin" finds "mu-conotoxin"): those with the keyword in the title first,
    // then those that mention it most; an empty or blank keyword gives every topic in page order.
    [[nodiscard]] std::vector<Topic> findTopics(const QString& keyword) const;
    // Shows the window at a topic's heading and selects the keyword's first occurrence in it.
    void openTopic(const Topic& topic, const QString& keyword);
    // Anchor of the section that holds the browser's text cursor ("" before the first heading).
    [[nodiscard]] QString currentSection() const;

private:
    struct Section {
        Topic topic;
        QString text; // heading and body, as plain text
    };
    void indexPage(const QUrl& page);
    void listTopics();
    void openListedTopic(int row);
    void bringUp();

    std::vector<Section> sections_;
    QPushButton* contentsButton_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* forwardButton_ = nullptr;
    QLineEdit* keywordEdit_ = nullptr;
    QListWidget* topicsList_ = nullptr;
    QTextBrowser* helpBrowser_ = nullptr;
    std::vector<Topic> listed_; // the topics in topicsList_, row by row
};

} // namespace tav::gui::dialogs
