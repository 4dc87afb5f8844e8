#include "main/CorvaneStartup.h"

#include "about/CorvaneAbout.h"
#include "automation/AutomationServer.h"
#include "automation/Registration.h"
#include "data/Config.h"
#include "data/CorvaneDataModule1.h"
#include "data/DataError.h"
#include "data/FileNames.h"
#include "data/ServerAddress.h"
#include "main/CorvaneUnit1.h"
#include "main/CorvaneUnit2.h"
#include "reports/CorvaneUnit6.h"
#include "settings/CorvaneUnit3.h"
#include "settings/CorvaneUnit4.h"
#include "settings/CorvaneUnit8.h"
#include "tools/CorvaneDragDrop.h"
#include "tools/CorvaneSQLedit.h"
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
    m_form1.reset();
    m_dataModule.reset();
}

TForm2* Program::form2() const
{
    return m_form2;
}
TForm3* Program::form3() const
{
    return m_form3;
}
TForm4* Program::form4() const
{
    return m_form4;
}
TForm5* Program::form5() const
{
    return m_form5;
}
TForm6* Program::form6() const
{
    return m_form6;
}
TForm7* Program::form7() const
{
    return m_form7;
}
TForm8* Program::form8() const
{
    return m_form8;
}
TForm9* Program::form9() const
{
    return m_form9;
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
                           ? std::make_unique<TDataModule1>(configured.trimmed(), nullptr)
                           : std::make_unique<TDataModule1>();
        m_form1 = std::make_unique<TForm1>(*m_dataModule, m_state);
        createWindows();
        if (m_automation) m_automation->setMainWindow(m_form1.get());
        if (m_registerWhenStarted)
            automation::Registration().install(QCoreApplication::applicationFilePath(),
                                               QDir::currentPath());
    } catch (const DataError& e) {
        destroyWindows();
        m_form1.reset();
        m_dataModule.reset();
        ui::showMessage(nullptr, e.message());
        return false;
    }
    return true;
}

void Program::createWindows()
{
    TForm1* main = m_form1.get();
    m_form2 = main->Form2 = new TForm2(*m_dataModule, m_state, main);
    m_form3 = main->Form3 = new TForm3(*m_dataModule, m_state, main);
    m_form4 = main->Form4 = new TForm4(*m_dataModule, m_state, main);
    m_form5 = main->Form5 = new TForm5(*m_dataModule, m_state, main);
    m_form6 = main->Form6 = new TForm6(*m_dataModule, m_state, main);
    m_form7 = main->Form7 = new TForm7(*m_dataModule, m_state, main);
    m_form8 = main->Form8 = new TForm8(*m_dataModule, m_state, main);
    m_form9 = main->Form9 = new TForm9(m_state, main);
}

void Program::destroyWindows()
{
    // The last made goes first.
    delete m_form9.data();
    delete m_form8.data();
    delete m_form7.data();
    delete m_form6.data();
    delete m_form5.data();
    delete m_form4.data();
    delete m_form3.data();
    delete m_form2.data();
}

int Program::run()
{
    if (!m_form1) return 1;
    // Closing the main window ends the program, whichever other windows are open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(m_form1.get(), &TForm1::closed, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A program the bus started ends when its last automation object is released, leaving the
    // event loop directly: the main window's closing steps do not run.
    if (m_automation && m_startedForAutomation)
        QObject::connect(m_automation.get(), &automation::AutomationServer::lastObjectReleased,
                         qApp, [] { QCoreApplication::exit(0); });
    m_form1->show();
    return QApplication::exec();
}

} // namespace corvane
