/*
 * Runs a non-modal help window: a text browser showing HTML pages from a compiled-in resource,
 * beside a keyword box and a list of matching topics. At construction each page is parsed once
 * into sections_, one per level 1 to 3 heading that carries an anchor, each holding the text from
 * that heading up to the next one. Each edit of the keyword re-ranks the sections with findTopics
 * into listed_, whose order matches topicsList_'s rows. Opening a row loads the section's anchor
 * in the browser and selects the keyword's first hit inside it. Navigation goes through setSource,
 * so the browser's own history drives Back and Forward.
 */
#include "help_viewer.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

// The help pages live in a resource of the GUI library; a static library's resource object is
// only linked in when something refers to it, which this does. Must be outside any namespace.
static void InitHelpResource() {
    Q_INIT_RESOURCE(help);
}

namespace tav::gui::dialogs {

namespace {

// The keyword as a pattern: its words in order, separated by any run of blanks or hyphens.
// Empty when the keyword holds no word.
QRegularExpression KeywordPattern(const QString& keyword) {
    // Example: "mu - conotoxin" splits into "mu" and "conotoxin", giving mu[\s\-]+conotoxin, which
    // matches "mu-conotoxin" and "Mu  conotoxin".
    static const QRegularExpression separators(QStringLiteral("[\\s\\-]+"));
    const QStringList words = keyword.split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QRegularExpression();
    QStringList escaped;
    for (const QString& word : words)
        escaped << QRegularExpression::escape(word);
    return QRegularExpression(escaped.join(QStringLiteral("[\\s\\-]+")),
                              QRegularExpression::CaseInsensitiveOption);
}

// The anchor of a heading block (level 1 to 3), or "" for any other block.
QString HeadingAnchor(const QTextBlock& block) {
    // headingLevel is 0 for ordinary paragraphs, so only h1 to h3 blocks can start a section.
    const int level = block.blockFormat().headingLevel();
    if (level < 1 || level > 3)
        return {};
    // Takes the first anchor name among the block's fragments; a heading without a named anchor
    // gives "" and starts no section.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QStringList names = it.fragment().charFormat().anchorNames();
        if (!names.isEmpty())
            return names.first();
    }
    return {};
}

} // namespace

const QUrl& HelpViewer::HelpPage() {
    static const QUrl url(QStringLiteral("qrc:/help/tav_help.html"));
    return url;
}

const QUrl& HelpViewer::UsingHelpPage() {
    static const QUrl url(QStringLiteral("qrc:/help/using_help.html"));
    return url;
}

HelpViewer::HelpViewer(QWidget* parent) : QDialog(parent) {
    // Runs before any page is read, so that the qrc:/help paths below resolve.
    InitHelpResource();
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("TAV Help"));
    setModal(false);
    resize(840, 580);

    contentsButton_ = new QPushButton(QStringLiteral("&Contents"), this);
    backButton_ = new QPushButton(QStringLiteral("&Back"), this);
    forwardButton_ = new QPushButton(QStringLiteral("&Forward"), this);
    // With auto-default off, Enter in the keyword box reaches returnPressed and opens the first
    // topic instead of pressing one of these buttons.
    for (QPushButton* b : {contentsButton_, backButton_, forwardButton_})
        b->setAutoDefault(false);
    // The buttons stay disabled until the browser's backwardAvailable and forwardAvailable signals
    // report history.
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);

    auto* searchPane = new QWidget(this);
    auto* keywordLabel = new QLabel(QStringLiteral("Type a &keyword:"), searchPane);
    keywordEdit_ = new QLineEdit(searchPane);
    keywordEdit_->setAccessibleName(QStringLiteral("Keyword"));
    keywordEdit_->setClearButtonEnabled(true);
    keywordLabel->setBuddy(keywordEdit_);
    auto* topicsLabel = new QLabel(QStringLiteral("&Topics that mention it:"), searchPane);
    topicsList_ = new QListWidget(searchPane);
    topicsList_->setAccessibleName(QStringLiteral("Topics"));
    topicsList_->setWordWrap(true);
    topicsList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topicsLabel->setBuddy(topicsList_);
    auto* searchLayout = new QVBoxLayout(searchPane);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(keywordLabel);
    searchLayout->addWidget(keywordEdit_);
    searchLayout->addWidget(topicsLabel);
    searchLayout->addWidget(topicsList_, 1);

    helpBrowser_ = new QTextBrowser(this);
    helpBrowser_->setAccessibleName(QStringLiteral("Help text"));
    helpBrowser_->setOpenExternalLinks(false);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(searchPane);
    splitter->addWidget(helpBrowser_);
    // Only the browser grows when the window is resized; the search pane keeps its width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 580});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsButton_);
    buttons->addWidget(backButton_);
    buttons->addWidget(forwardButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(contentsButton_, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(backButton_, &QPushButton::clicked, helpBrowser_, &QTextBrowser::backward);
    connect(forwardButton_, &QPushButton::clicked, helpBrowser_, &QTextBrowser::forward);
    connect(helpBrowser_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
    connect(helpBrowser_, &QTextBrowser::forwardAvailable, forwardButton_,
            &QPushButton::setEnabled);
    connect(keywordEdit_, &QLineEdit::textChanged, this, &HelpViewer::listTopics);
    // Row 0 is the best-ranked topic; openListedTopic ignores it when nothing is listed.
    connect(keywordEdit_, &QLineEdit::returnPressed, this, [this] { openListedTopic(0); });
    connect(topicsList_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openListedTopic(topicsList_->row(item)); });
    connect(topicsList_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openListedTopic(topicsList_->row(item)); });

    // Both pages are indexed before the first listTopics, so the empty keyword lists every
    // section, main page first.
    indexPage(HelpPage());
    indexPage(UsingHelpPage());
    helpBrowser_->setSource(HelpPage());
    listTopics();
}

void HelpViewer::indexPage(const QUrl& page) {
    // Turns the qrc URL into the same file's resource path: qrc:/help/tav_help.html becomes
    // :/help/tav_help.html.
    QFile file(QLatin1Char(':') + page.path());
    if (!file.open(QIODevice::ReadOnly))
        return; // the page is missing from the build; its topics are simply not listed
    // A separate document parses the HTML, so headings can be read block by block without touching
    // the browser.
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    // Blocks before the first anchored heading belong to no section and are skipped.
    Section* current = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString anchor = HeadingAnchor(block);
        if (!anchor.isEmpty()) {
            sections_.push_back({{page, anchor, block.text().simplified()}, {}});
            // current is reassigned right after each push_back, so it never refers to storage that
            // a reallocation has moved.
            current = &sections_.back();
        }
        if (current != nullptr)
            current->text += block.text() + QLatin1Char('\n');
    }
}

std::vector<HelpViewer::Topic> HelpViewer::findTopics(const QString& keyword) const {
    std::vector<Topic> topics;
    const QRegularExpression pattern = KeywordPattern(keyword);
    if (pattern.pattern().isEmpty()) {
        for (const Section& s : sections_)
            topics.push_back(s.topic);
        return topics;
    }
    struct Hit {
        bool inTitle;
        int count;
        size_t order;
    };
    std::vector<Hit> hits;
    for (size_t i = 0; i < sections_.size(); ++i) {
        int count = 0;
        // Counts the non-overlapping matches in the section's heading and body.
        for (auto it = pattern.globalMatch(sections_[i].text); it.hasNext(); it.next())
            ++count;
        if (count > 0)
            hits.push_back({pattern.match(sections_[i].topic.title).hasMatch(), count, i});
    }
    // Title hits come first, then higher counts, and stable_sort keeps page order among equals.
    // Example: A (count 2), B (count 1, title hit) and C (count 2) list as B, A, C.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.inTitle != b.inTitle)
            return a.inTitle;
        return a.count > b.count;
    });
    for (const Hit& h : hits)
        topics.push_back(sections_[h.order].topic);
    return topics;
}

void HelpViewer::openTopic(const Topic& topic, const QString& keyword) {
    bringUp();
    QUrl url = topic.page;
    url.setFragment(topic.anchor);
    helpBrowser_->setSource(url); // through the helpBrowser_, so that Back returns here
    QTextDocument* document = helpBrowser_->document();
    QTextBlock heading;
    // Finds the heading in the freshly loaded document; if none carries the anchor, the browser
    // stays at the URL and nothing is selected.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (HeadingAnchor(block) == topic.anchor) {
            heading = block;
            break;
        }
    }
    if (!heading.isValid())
        return;
    // end is where the next anchored heading begins, or the document's end, which bounds the
    // search to this section.
    int end = document->characterCount();
    for (QTextBlock block = heading.next(); block.isValid(); block = block.next()) {
        if (!HeadingAnchor(block).isEmpty()) {
            end = block.position();
            break;
        }
    }
    helpBrowser_->scrollToAnchor(topic.anchor);
    QTextCursor cursor(heading);
    const QRegularExpression pattern = KeywordPattern(keyword);
    if (!pattern.pattern().isEmpty()) {
        // A match that runs past end lies in a later section and is ignored, leaving the cursor at
        // the heading.
        const QTextCursor found = document->find(pattern, heading.position());
        if (!found.isNull() && found.selectionEnd() <= end)
            cursor = found;
    }
    helpBrowser_->setTextCursor(cursor); // scrolls as little as shows the word
    // A word left near the bottom of the view is brought up to a third of its height.
    const QRect word = helpBrowser_->cursorRect(cursor);
    const int height = helpBrowser_->viewport()->height();
    if (word.top() > 2 * height / 3) {
        QScrollBar* bar = helpBrowser_->verticalScrollBar();
        bar->setValue(bar->value() + word.top() - height / 3);
    }
}

QString HelpViewer::currentSection() const {
    // Walks back from the cursor's block to the nearest level 1 to 3 heading that has an anchor.
    for (QTextBlock block = helpBrowser_->textCursor().block(); block.isValid();
         block = block.previous()) {
        const QString anchor = HeadingAnchor(block);
        if (!anchor.isEmpty())
            return anchor;
    }
    return {};
}

void HelpViewer::listTopics() {
    // The list and listed_ are rebuilt together, so row i always names listed_[i].
    listed_ = findTopics(keywordEdit_->text());
    topicsList_->clear();
    for (const Topic& topic : listed_)
        topicsList_->addItem(topic.title);
    if (listed_.empty()) {
        // With no flags the placeholder cannot be selected, and because listed_ is empty its row
        // is ignored by openListedTopic.
        auto* none = new QListWidgetItem(QStringLiteral("(no topic mentions this word)"));
        none->setFlags(Qt::NoItemFlags);
        topicsList_->addItem(none);
    }
}

void HelpViewer::openListedTopic(int row) {
    // Rejects negative rows and any row beyond listed_, such as the placeholder's.
    if (row < 0 || static_cast<size_t>(row) >= listed_.size())
        return;
    openTopic(listed_[static_cast<size_t>(row)], keywordEdit_->text());
}

void HelpViewer::showContents() {
    // The cursor and scroll bar are then reset, so the contents appear from the top even if that
    // page was already shown scrolled down.
    helpBrowser_->setSource(HelpPage());
    helpBrowser_->moveCursor(QTextCursor::Start);
    helpBrowser_->verticalScrollBar()->setValue(0);
    bringUp();
}

void HelpViewer::showSearch(const QString& keyword) {
    keywordEdit_->setText(keyword);
    listTopics();
    bringUp();
    // Selecting the text lets the next keystroke replace the keyword.
    keywordEdit_->selectAll();
    keywordEdit_->setFocus();
}

void HelpViewer::showHowToUse() {
    helpBrowser_->setSource(UsingHelpPage());
    helpBrowser_->moveCursor(QTextCursor::Start);
    helpBrowser_->verticalScrollBar()->setValue(0);
    bringUp();
}

void HelpViewer::bringUp() {
    // Together these bring a hidden or covered window to the front with the focus.
    show();
    raise();
    activateWindow();
}

} // namespace tav::gui::dialogs
