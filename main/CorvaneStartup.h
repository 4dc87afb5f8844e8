#pragma once

#include "data/CorvaneTypes.h"

#include <QPointer>
#include <QStringList>
#include <memory>

namespace corvane {

class TDataModule1;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;

namespace automation {
class AutomationServer;
}

// The program: it makes every long-lived object in its fixed order and owns them to the end.
//
//   1. the automation server is prepared (its registration switches end the program here);
//   2. the data module opens the default tool-list database from the working directory;
//   3. the main window opens the settings database and runs its start-up steps;
//   4. the other windows are made hidden, TForm2 to TForm9 in that order.
//
// A database that cannot be opened on the way is reported in the message box and the program
// ends without a main window. The shared run-time state is one object held here and handed to
// every window.
class Program
{
public:
    struct Options
    {
        // The folder of corvane.ini and of the layout check; empty: the executable's folder.
        QString programFolder;
        // The automation server: its command-line switches, the registration and the service on
        // the session bus. The program turns it on; tests leave it off unless they test it.
        bool automation = false;
    };

    Program();
    explicit Program(const Options& options);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Steps 1 to 4. False when the program ends here (the reason has been shown).
    bool start(const QStringList& arguments);
    // Shows the main window and runs the event loop until it closes, or until the last
    // automation object is released when the bus started the program; the exit code.
    int run();
    // The exit code when start() ended the program (0 after a registration switch did its work).
    int exitCode() const { return m_exitCode; }

    CorvaneTypes& state() { return m_state; }
    TDataModule1* dataModule() const { return m_dataModule.get(); }
    TForm1* mainWindow() const { return m_form1.get(); }
    TForm2* form2() const;
    TForm3* form3() const;
    TForm4* form4() const;
    TForm5* form5() const;
    TForm6* form6() const;
    TForm7* form7() const;
    TForm8* form8() const;
    TForm9* form9() const;
    automation::AutomationServer* automationServer() const { return m_automation.get(); }
    // Started by the bus for an automation client ("AUTOMATION" or "EMBEDDING").
    bool startedForAutomation() const { return m_startedForAutomation; }

private:
    // The automation server's class factory; true when the program goes on.
    bool prepareAutomation(const QStringList& arguments);
    void createWindows();
    void destroyWindows();

    CorvaneTypes m_state;
    bool m_automationEnabled = false;
    bool m_startedForAutomation = false;
    bool m_registerWhenStarted = false;
    int m_exitCode = 1;
    std::unique_ptr<automation::AutomationServer> m_automation;
    std::unique_ptr<TDataModule1> m_dataModule;
    std::unique_ptr<TForm1> m_form1;
    // Windows of the main window (it is their parent); deleted before it.
    QPointer<TForm2> m_form2;
    QPointer<TForm3> m_form3;
    QPointer<TForm4> m_form4;
    QPointer<TForm5> m_form5;
    QPointer<TForm6> m_form6;
    QPointer<TForm7> m_form7;
    QPointer<TForm8> m_form8;
    QPointer<TForm9> m_form9;
};

} // namespace corvane
