#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

class QHelpEngine;
class QTabWidget;
class QToolBar;
class QAction;

namespace corvane {

// Shows pages of the help engine (qthelp:// addresses) and hands web and mail links to the
// desktop.
class HelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    HelpBrowser(QHelpEngine* engine, QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override;

private:
    QHelpEngine* m_engine;
};

// The help window: contents, index and search of the registered help files beside the page,
// with Back, Forward and Home. One window serves every help file of the program; its help
// collection lives in the user's cache folder.
class HelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Registers `helpFile` (a .qch file) when needed and shows its page `topic` ("welcome" and
    // "welcome.htm" both name welcome.htm). False, with `error` set, when the file cannot be
    // used or holds no such page.
    bool showTopic(const QString& helpFile, const QString& topic, QString* error = nullptr);

    QHelpEngine* engine() const { return m_engine; }
    HelpBrowser* browser() const { return m_browser; }
    QUrl currentPage() const;

    // The help collection file of the program, in the user's cache folder.
    static QString collectionFile();

private:
    QString registerFile(const QString& helpFile, QString* error);

    QHelpEngine* m_engine = nullptr;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QToolBar* m_toolBar = nullptr;
    QUrl m_home;
};

// Shows `topic` of the help file `helpFile` in the program's help window, made on first use
// and raised afterwards. A missing file is reported with "Can't Find Help File" and its path
// through the message box. Other windows (the report designer among them) call this too.
// Returns false when nothing was shown.
bool showHelpFile(QWidget* parent, const QString& helpFile, const QString& topic);

// The program's help window when one has been made (for tests).
HelpWindow* helpWindow();

// The Help menu's commands. `programFolder` ends in '/'.
QString corvaneHelpFile(const QString& programFolder);   // ".../Corvane.qch", found as installed
bool showCorvaneHelp(QWidget* parent, const QString& programFolder); // at "welcome"
// At "content" of the report designer's guide, `reportHelpFile` (the report component's help
// file) or, when that is not set, programFolder + "qrduser.qch".
bool showReportHelp(QWidget* parent, const QString& reportHelpFile, const QString& programFolder);

} // namespace corvane
