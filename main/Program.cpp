#include "main/Program.h"

#include "about/AboutWindow.h"
#include "automation/AutomationServer.h"
#include "automation/Registration.h"
#include "data/Config.h"
#include "data/DataError.h"
#include "data/FileNames.h"
#include "data/ServerAddress.h"
#include "data/ShopData.h"
#include "main/CopyListDialog.h"
#include "main/MainWindow.h"
#include "reports/windows/RequirementsWindow.h"
#include "settings/PictureListsWindow.h"
#include "settings/PictureViewer.h"
#include "settings/SettingsWindow.h"
#include "tools/QueryEditor.h"
#include "tools/ToolLibraryWindow.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QDir>

namespace corvane {

Program::Program() : Program(Options{}) {}

Program::Program(const Options& options)
{
    m_state.programFolder = options.programFolder;
    m_automationEnabled = options.automation;
}

Program::~Program()
{
    m_automation.reset();
    destroyWindows();
    m_mainWindow.reset();
    m_dataModule.reset();
}

CopyListDialog* Program::copyListDialog() const
{
    return m_copyListDialog;
}
SettingsWindow* Program::settingsWindow() const
{
    return m_settingsWindow;
}
PictureViewer* Program::pictureViewer() const
{
    return m_pictureViewer;
}
ToolLibraryWindow* Program::toolLibraryWindow() const
{
    return m_toolLibraryWindow;
}
RequirementsWindow* Program::requirementsWindow() const
{
    return m_requirementsWindow;
}
AboutWindow* Program::aboutWindow() const
{
    return m_aboutWindow;
}
PictureListsWindow* Program::pictureListsWindow() const
{
    return m_pictureListsWindow;
}
QueryEditor* Program::queryEditor() const
{
    return m_queryEditor;
}

bool Program::prepareAutomation(const QStringList& arguments)
{
    using automation::StartMode;
    if (!m_automationEnabled) return true;
    const StartMode mode = automation::startModeFrom(arguments);
    automation::Registration registration;
    const QString program = QCoreApplication::applicationFilePath();
    switch (mode) {
    case StartMode::RegServer:
        if (!registration.install(program, QDir::currentPath())) {
            ui::showMessage(nullptr, QStringLiteral("Error creating system registry entry"));
            m_exitCode = 1;
        } else {
            m_exitCode = 0;
        }
        return false;
    case StartMode::UnregServer:
        m_exitCode = registration.remove() ? 0 : 1;
        return false;
    case StartMode::Normal:
        // Written again at every start, once the databases have opened (the activation file
        // names this working directory); a failure does not matter here.
        m_registerWhenStarted = true;
        break;
    case StartMode::Automation:
        m_startedForAutomation = true;
        break;
    }
    // Without a session bus, or with another program serving it, the program runs alone.
    m_automation = std::make_unique<automation::AutomationServer>();
    m_automation->start();
    return true;
}

bool Program::start(const QStringList& arguments)
{
    if (!prepareAutomation(arguments)) return false;
    try {
        // A station whose tool lists are on a server opens them there at once (it has no file
        // of its own to open first).
        const QString configured =
            Config(m_state.programFolder.isEmpty() ? programFolder() : m_state.programFolder)
                .databaseFile();
        m_dataModule = ServerAddress::isServerAddress(configured)
                           ? std::make_unique<ShopData>(configured.trimmed(), nullptr)
                           : std::make_unique<ShopData>();
        m_mainWindow = std::make_unique<MainWindow>(*m_dataModule, m_state);
        createWindows();
        if (m_automation) m_automation->setHost(m_mainWindow.get());
        if (m_registerWhenStarted)
            automation::Registration().install(QCoreApplication::applicationFilePath(),
                                               QDir::currentPath());
    } catch (const DataError& e) {
        destroyWindows();
        m_mainWindow.reset();
        m_dataModule.reset();
        ui::showMessage(nullptr, e.message());
        return false;
    }
    return true;
}

void Program::createWindows()
{
    MainWindow* main = m_mainWindow.get();
    m_copyListDialog = main->copyListDialog = new CopyListDialog(*m_dataModule, m_state, main);
    m_settingsWindow = main->settingsWindow =
        new SettingsWindow(*m_dataModule, m_state, main->settings, main);
    QObject::connect(m_settingsWindow, &SettingsWindow::programGridLayoutChanged, main,
                     &MainWindow::applyProgramGridLayout);
    QObject::connect(m_settingsWindow, &SettingsWindow::toolGridLayoutChanged, main,
                     &MainWindow::applyToolGridLayout);
    QObject::connect(m_settingsWindow, &SettingsWindow::pickListsChanged, main,
                     &MainWindow::rebuildPickLists);
    m_pictureViewer = main->pictureViewer = new PictureViewer(*m_dataModule, m_state, main);
    m_toolLibraryWindow = main->toolLibraryWindow =
        new ToolLibraryWindow(*m_dataModule, m_state, main);
    m_requirementsWindow = main->requirementsWindow =
        new RequirementsWindow(*m_dataModule, m_state, main);
    m_aboutWindow = main->aboutWindow = new AboutWindow(*m_dataModule, m_state, main);
    m_pictureListsWindow = main->pictureListsWindow =
        new PictureListsWindow(*m_dataModule, m_state, main);
    m_queryEditor = main->queryEditor = new QueryEditor(m_state, main);
}

void Program::destroyWindows()
{
    // The last made goes first.
    delete m_queryEditor.data();
    delete m_pictureListsWindow.data();
    delete m_aboutWindow.data();
    delete m_requirementsWindow.data();
    delete m_toolLibraryWindow.data();
    delete m_pictureViewer.data();
    delete m_settingsWindow.data();
    delete m_copyListDialog.data();
}

int Program::run()
{
    if (!m_mainWindow) return 1;
    // Closing the main window ends the program, whichever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_mainWindow.get(), &MainWindow::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A program the bus started ends when its last automation object is released, leaving the
    // event loop directly: the main window's closing steps do not run.
    if (m_automation && m_startedForAutomation)
        QObject::connect(m_automation.get(), &automation::AutomationServer::lastObjectReleased,
                         qApp, [] { QCoreApplication::exit(0); });
    m_mainWindow->show();
    return QApplication::exec();
}

} // namespace corvane
