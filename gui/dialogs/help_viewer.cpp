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
    const int level = block.blockFormat().headingLevel();
    if (level < 1 || level > 3)
        return {};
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
    InitHelpResource();
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("TAV Help"));
    setModal(false);
    resize(840, 580);

    bContents = new QPushButton(QStringLiteral("&Contents"), this);
    bBack = new QPushButton(QStringLiteral("&Back"), this);
    bForward = new QPushButton(QStringLiteral("&Forward"), this);
    for (QPushButton* b : {bContents, bBack, bForward})
        b->setAutoDefault(false);
    bBack->setEnabled(false);
    bForward->setEnabled(false);

    auto* searchPane = new QWidget(this);
    auto* keywordLabel = new QLabel(QStringLiteral("Type a &keyword:"), searchPane);
    edKeyword = new QLineEdit(searchPane);
    edKeyword->setAccessibleName(QStringLiteral("Keyword"));
    edKeyword->setClearButtonEnabled(true);
    keywordLabel->setBuddy(edKeyword);
    auto* topicsLabel = new QLabel(QStringLiteral("&Topics that mention it:"), searchPane);
    lbTopics = new QListWidget(searchPane);
    lbTopics->setAccessibleName(QStringLiteral("Topics"));
    lbTopics->setWordWrap(true);
    lbTopics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    topicsLabel->setBuddy(lbTopics);
    auto* searchLayout = new QVBoxLayout(searchPane);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->addWidget(keywordLabel);
    searchLayout->addWidget(edKeyword);
    searchLayout->addWidget(topicsLabel);
    searchLayout->addWidget(lbTopics, 1);

    browser = new QTextBrowser(this);
    browser->setAccessibleName(QStringLiteral("Help text"));
    browser->setOpenExternalLinks(false);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(searchPane);
    splitter->addWidget(browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 580});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bContents);
    buttons->addWidget(bBack);
    buttons->addWidget(bForward);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);

    connect(bContents, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(bBack, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(bForward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, bBack, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, bForward, &QPushButton::setEnabled);
    connect(edKeyword, &QLineEdit::textChanged, this, &HelpViewer::listTopics);
    connect(edKeyword, &QLineEdit::returnPressed, this, [this] { openListedTopic(0); });
    connect(lbTopics, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openListedTopic(lbTopics->row(item)); });
    connect(lbTopics, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { openListedTopic(lbTopics->row(item)); });

    indexPage(HelpPage());
    indexPage(UsingHelpPage());
    browser->setSource(HelpPage());
    listTopics();
}

void HelpViewer::indexPage(const QUrl& page) {
    QFile file(QLatin1Char(':') + page.path());
    if (!file.open(QIODevice::ReadOnly))
        return; // the page is missing from the build; its topics are simply not listed
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    Section* current = nullptr;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString anchor = HeadingAnchor(block);
        if (!anchor.isEmpty()) {
            sections_.push_back({{page, anchor, block.text().simplified()}, {}});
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
        for (auto it = pattern.globalMatch(sections_[i].text); it.hasNext(); it.next())
            ++count;
        if (count > 0)
            hits.push_back({pattern.match(sections_[i].topic.title).hasMatch(), count, i});
    }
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
    browser->setSource(url); // through the browser, so that Back returns here
    QTextDocument* document = browser->document();
    QTextBlock heading;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (HeadingAnchor(block) == topic.anchor) {
            heading = block;
            break;
        }
    }
    if (!heading.isValid())
        return;
    int end = document->characterCount();
    for (QTextBlock block = heading.next(); block.isValid(); block = block.next()) {
        if (!HeadingAnchor(block).isEmpty()) {
            end = block.position();
            break;
        }
    }
    browser->scrollToAnchor(topic.anchor);
    QTextCursor cursor(heading);
    const QRegularExpression pattern = KeywordPattern(keyword);
    if (!pattern.pattern().isEmpty()) {
        const QTextCursor found = document->find(pattern, heading.position());
        if (!found.isNull() && found.selectionEnd() <= end)
            cursor = found;
    }
    browser->setTextCursor(cursor); // scrolls as little as shows the word
    // A word left near the bottom of the view is brought up to a third of its height.
    const QRect word = browser->cursorRect(cursor);
    const int height = browser->viewport()->height();
    if (word.top() > 2 * height / 3) {
        QScrollBar* bar = browser->verticalScrollBar();
        bar->setValue(bar->value() + word.top() - height / 3);
    }
}

QString HelpViewer::currentSection() const {
    for (QTextBlock block = browser->textCursor().block(); block.isValid();
         block = block.previous()) {
        const QString anchor = HeadingAnchor(block);
        if (!anchor.isEmpty())
            return anchor;
    }
    return {};
}

void HelpViewer::listTopics() {
    listed_ = findTopics(edKeyword->text());
    lbTopics->clear();
    for (const Topic& topic : listed_)
        lbTopics->addItem(topic.title);
    if (listed_.empty()) {
        auto* none = new QListWidgetItem(QStringLiteral("(no topic mentions this word)"));
        none->setFlags(Qt::NoItemFlags);
        lbTopics->addItem(none);
    }
}

void HelpViewer::openListedTopic(int row) {
    if (row < 0 || static_cast<size_t>(row) >= listed_.size())
        return;
    openTopic(listed_[static_cast<size_t>(row)], edKeyword->text());
}

void HelpViewer::showContents() {
    browser->setSource(HelpPage());
    browser->moveCursor(QTextCursor::Start);
    browser->verticalScrollBar()->setValue(0);
    bringUp();
}

void HelpViewer::showSearch(const QString& keyword) {
    edKeyword->setText(keyword);
    listTopics();
    bringUp();
    edKeyword->selectAll();
    edKeyword->setFocus();
}

void HelpViewer::showHowToUse() {
    browser->setSource(UsingHelpPage());
    browser->moveCursor(QTextCursor::Start);
    browser->verticalScrollBar()->setValue(0);
    bringUp();
}

void HelpViewer::bringUp() {
    show();
    raise();
    activateWindow();
}

} // namespace tav::gui::dialogs
