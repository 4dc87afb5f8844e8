#include "about/HelpWindow.h"

#include "data/FileNames.h"
#include "ui/MessageBox.h"
#include "ui/Placement.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QLineEdit>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace corvane {

// --- HelpBrowser ---------------------------------------------------------------------------

HelpBrowser::HelpBrowser(QHelpEngine* engine, QWidget* parent)
    : QTextBrowser(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("HelpBrowser"));
    setAccessibleName(QStringLiteral("Help page"));
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    if (name.scheme() == QLatin1String("qthelp")) {
        // Help pages are read from the registered .qch files through the engine, not from disk.
        const QByteArray data = m_engine->fileData(name);
        // Pages and style sheets are decoded from UTF-8 into text; images and other resources are
        // handed back as raw bytes.
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return QString::fromUtf8(data);
        return data;
    }
    return QTextBrowser::loadResource(type, name);
}

void HelpBrowser::doSetSource(const QUrl& url, QTextDocument::ResourceType type)
{
    // Pages of the help files stay here; anything else (web, mail) goes to the desktop.
    const QUrl resolved = url.isRelative() ? source().resolved(url) : url;
    // A relative link is resolved against the page now shown before its scheme is judged, so links
    // between pages of one help file stay here; an empty address also goes to the browser rather
    // than the desktop.
    if (resolved.scheme() == QLatin1String("qthelp") || resolved.isEmpty()) {
        QTextBrowser::doSetSource(resolved, type);
        return;
    }
    QDesktopServices::openUrl(resolved);
}

// --- HelpWindow ----------------------------------------------------------------------------

QString HelpWindow::collectionFile()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Without a cache location, a folder under the temporary folder is used; mkpath creates the
    // folder so the engine can create the collection file in it.
    if (folder.isEmpty()) folder = QDir::tempPath() + QStringLiteral("/corvane");
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("corvane-help.qhc"));
}

HelpWindow::HelpWindow(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Corvane Help"));
    // Closing only hides the window, so the single window and its engine survive between help
    // requests.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_engine = new QHelpEngine(collectionFile(), this);
    m_engine->setReadOnly(false); // it registers the help files it is asked to show
    m_engine->setUsesFilterEngine(true);
    // setupData loads the collection; the content, index and search widgets below are made by the
    // engine and placed into the tabs.
    m_engine->setupData();

    m_browser = new HelpBrowser(m_engine, this);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("HelpTabs"));
    m_tabs->setAccessibleName(QStringLiteral("Contents, index and search"));

    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("HelpContents"));
    contents->setAccessibleName(QStringLiteral("Contents"));
    m_tabs->addTab(contents, QStringLiteral("&Contents"));

    auto* indexPage = new QWidget(this);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    auto* indexFilter = new QLineEdit(indexPage);
    indexFilter->setObjectName(QStringLiteral("HelpIndexFilter"));
    indexFilter->setAccessibleName(QStringLiteral("Look for"));
    indexFilter->setPlaceholderText(QStringLiteral("Look for"));
    indexFilter->setClearButtonEnabled(true);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("HelpIndex"));
    index->setAccessibleName(QStringLiteral("Index"));
    indexLayout->addWidget(indexFilter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, QStringLiteral("&Index"));

    auto* searchPage = new QWidget(this);
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->setContentsMargins(4, 4, 4, 4);
    QHelpSearchEngine* search = m_engine->searchEngine();
    QHelpSearchQueryWidget* query = search->queryWidget();
    query->setObjectName(QStringLiteral("HelpSearchQuery"));
    query->setAccessibleName(QStringLiteral("Search for"));
    QHelpSearchResultWidget* results = search->resultWidget();
    results->setObjectName(QStringLiteral("HelpSearchResults"));
    results->setAccessibleName(QStringLiteral("Search results"));
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    m_tabs->addTab(searchPage, QStringLiteral("&Search"));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("HelpSplitter"));
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 820});
    setCentralWidget(splitter);

    m_toolBar = addToolBar(QStringLiteral("Navigation"));
    m_toolBar->setObjectName(QStringLiteral("HelpToolBar"));
    m_toolBar->setMovable(false);
    QAction* back = m_toolBar->addAction(QStringLiteral("Back"), m_browser, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("HelpBack"));
    back->setShortcut(QKeySequence::Back);
    // Back and Forward start disabled and follow the browser's history signals connected below.
    back->setEnabled(false);
    QAction* forward =
        m_toolBar->addAction(QStringLiteral("Forward"), m_browser, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("HelpForward"));
    forward->setShortcut(QKeySequence::Forward);
    forward->setEnabled(false);
    // Home returns to the last page showTopic opened and does nothing before the first one.
    QAction* home = m_toolBar->addAction(QStringLiteral("Home"), this, [this] {
        if (m_home.isValid()) m_browser->setSource(m_home);
    });
    home->setObjectName(QStringLiteral("HelpHome"));
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // Each new page selects its entry in the contents, when it has one, and puts the page title
    // into the window title.
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this, contents](const QUrl& url) {
        const QModelIndex at = contents->indexOf(url);
        if (at.isValid()) contents->setCurrentIndex(at);
        const QString title = m_browser->documentTitle();
        setWindowTitle(title.isEmpty() ? QStringLiteral("Corvane Help")
                                       : QStringLiteral("Corvane Help - %1").arg(title));
    });

    const auto open = [this](const QUrl& url) { m_browser->setSource(url); };
    connect(contents, &QHelpContentWidget::linkActivated, this, open);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [open](const QHelpLink& link, const QString&) { open(link.url); });
    // An index keyword that names several pages opens the first of them.
    connect(index, &QHelpIndexWidget::documentsActivated, this,
            [open](const QList<QHelpLink>& links, const QString&) {
                if (!links.isEmpty()) open(links.first().url);
            });
    // The index page is recognised by its widget and the search page by its position as the third
    // tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, indexPage, indexFilter, query](int at) {
        if (m_tabs->widget(at) == indexPage) indexFilter->setFocus();
        else if (at == 2) query->setFocus();
    });
    connect(indexFilter, &QLineEdit::textChanged, index,
            [index](const QString& text) { index->filterIndices(text); });
    connect(indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(query, &QHelpSearchQueryWidget::search, search,
            [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, open);

    // The contents open on the first level of every guide.
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, contents,
            [contents] { contents->expandToDepth(0); });

    resize(1080, 740);
}

HelpWindow::~HelpWindow() = default;

QUrl HelpWindow::currentPage() const
{
    return m_browser->source();
}

QString HelpWindow::registerFile(const QString& helpFile, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error) *error = text;
        return QString();
    };
    const QString path = QFileInfo(helpFile).absoluteFilePath();
    // namespaceName reads the namespace from the .qch file; an empty result means the file is not
    // a readable help file.
    const QString space = QHelpEngineCore::namespaceName(path);
    if (space.isEmpty()) return fail(QStringLiteral("%1 is no help file.").arg(helpFile));

    const QString known = m_engine->documentationFileName(space);
    // When the file is already registered from this very path, nothing is written and the search
    // index is left as it is.
    if (!known.isEmpty() && QFileInfo(known) == QFileInfo(path)) return space;
    // The same help from another place (another build or installation) takes the old one's
    // place.
    if (!known.isEmpty()) m_engine->unregisterDocumentation(space);
    // Registering writes to the collection, which is why the engine was made writable; the search
    // index is rebuilt afterwards so the new file's pages can be found.
    if (!m_engine->registerDocumentation(path))
        return fail(QStringLiteral("%1 cannot be opened: %2").arg(helpFile, m_engine->error()));
    m_engine->searchEngine()->reindexDocumentation();
    return space;
}

bool HelpWindow::showTopic(const QString& helpFile, const QString& topic, QString* error)
{
    const QString space = registerFile(helpFile, error);
    if (space.isEmpty()) return false;

    QString page = topic;
    // Example: topic "welcome" looks for welcome.htm, and "Welcome.HTM" is kept as it is.
    if (!page.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)) page += QStringLiteral(".htm");
    QUrl found;
    const QList<QUrl> pages = m_engine->files(space, QString(), QString());
    for (const QUrl& url : pages) {
        // The leading slash keeps "welcome.htm" from matching a page such as "oldwelcome.htm"; the
        // first match in the engine's list wins.
        if (url.path().endsWith(QLatin1Char('/') + page, Qt::CaseInsensitive)) {
            found = url;
            break;
        }
    }
    if (!found.isValid()) {
        if (error) *error = QStringLiteral("%1 has no topic %2.").arg(helpFile, topic);
        return false;
    }
    // The page becomes Home only on success, so a failed request leaves Home as it was.
    m_home = found;
    m_browser->setSource(found);
    return true;
}

// --- The program's help commands -----------------------------------------------------------

namespace {
// QPointer turns null when the window is destroyed, for instance together with the window it
// belongs to, so the next request makes a new one.
QPointer<HelpWindow> theHelpWindow;
}

HelpWindow* helpWindow()
{
    return theHelpWindow.data();
}

bool showHelpFile(QWidget* parent, const QString& helpFile, const QString& topic)
{
    if (!QFileInfo(helpFile).isFile()) {
        ui::showMessage(parent, QStringLiteral("Can't Find Help File\n") + helpFile);
        return false;
    }
    // The help window belongs to the asking widget's top-level window, or to no window when there
    // is no parent.
    QWidget* owner = parent ? parent->window() : nullptr;
    const bool made = theHelpWindow.isNull();
    if (made) {
        theHelpWindow = new HelpWindow(owner);
    } else if (owner && theHelpWindow->parentWidget() != owner) {
        // A modal window (the report designer, a dialog) blocks every window but its own: the
        // help window moves under the window that asks for it, keeping its place.
        const QRect place = theHelpWindow->geometry();
        // setParent hides the window; the geometry saved first is put back, and show() below
        // brings the window up again.
        theHelpWindow->setParent(owner, Qt::Window);
        theHelpWindow->setGeometry(place);
    }
    QString error;
    // On an error, the message goes to the asking widget and the window is neither shown nor
    // raised.
    if (!theHelpWindow->showTopic(helpFile, topic, &error)) {
        ui::showMessage(parent, error);
        return false;
    }
    // Centred only when newly made; a reused window stays where the user left it.
    if (made) ui::centreOnScreen(theHelpWindow);
    theHelpWindow->show();
    theHelpWindow->raise();
    theHelpWindow->activateWindow();
    return true;
}

QString corvaneHelpFile(const QString& programFolder)
{
    return findProgramFile(programFolder, QStringLiteral("Corvane.qch"));
}

bool showCorvaneHelp(QWidget* parent, const QString& programFolder)
{
    return showHelpFile(parent, corvaneHelpFile(programFolder), QStringLiteral("welcome"));
}

bool showReportHelp(QWidget* parent, const QString& reportHelpFile, const QString& programFolder)
{
    // The report component names its guide once a grid layout has been applied; before that
    // the guide beside the program is meant.
    const QString named =
        reportHelpFile.isEmpty() ? programFolder + QStringLiteral("qrduser.qch") : reportHelpFile;
    // Example: with no report help file and programFolder "app/", the folder "app/" and the name
    // "qrduser.qch" are passed to findProgramFile.
    const QFileInfo info(named);
    return showHelpFile(parent, findProgramFile(info.path() + QLatin1Char('/'), info.fileName()),
                        QStringLiteral("content"));
}

} // namespace corvane
