#pragma once

#include "data/AppLayout.h"
#include "data/SessionState.h"
#include "main/ShopDialog.h"

#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

namespace corvane {

class ShopData;
class MainWindow;
class CopyListDialog;
class SettingsWindow;
class PictureViewer;
class ToolLibraryWindow;
class RequirementsWindow;
class AboutWindow;
class PictureListsWindow;
class QueryEditor;

namespace automation {
class AutomationServer;
}

// The program: it makes every long-lived object in its fixed order and owns them to the end.
//
//   1. the automation server is prepared (its registration switches end the program here);
//      then the shop is chosen and made the working directory (below);
//   2. the data module opens the default tool-list database from the working directory;
//   3. the main window opens the settings database and runs its start-up steps;
//   4. the other windows are made hidden, CopyListDialog to QueryEditor in that order.
//
// A database that cannot be opened on the way is reported in the message box and the program
// ends without a main window. The shared run-time state is one object held here and handed to
// every window.
//
// The shop: `--shop DIR` names it; otherwise a working directory that is a shop is the shop (as
// when started from a terminal in the shop's folder); otherwise the shop used last, remembered as
// ShopFolder in corvane.ini. An installed program with none of these shows the shop window
// (ShopDialog); a portable one goes on in its working directory. File, Open Shop... switches to
// another shop while the program runs. Where the program's own files live is AppLayout's
// business: the program hands its folders to the windows through the shared state.
class Program
{
public:
    struct Options
    {
        // The folder of the executable, which decides the layout (AppLayout): that of
        // corvane.ini and of the layout check in a portable program. Empty: the running
        // executable's folder.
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
    // The exit code when start() ended the program (0 after a registration switch did its work
    // or when the shop window was left without a shop).
    int exitCode() const { return m_exitCode; }

    // The registration switches without a window system (an installer, an ssh session): when
    // `arguments` hold "REGSERVER" or "UNREGSERVER", does their work (a QCoreApplication is
    // enough), writes a failure to standard error and returns the exit code; otherwise nothing.
    static std::optional<int> registerFromCommandLine(const QStringList& arguments);

    // File, Open Shop...: the shop window, then the switch (once the command has returned).
    void chooseAnotherShop();
    // Leaves the open shop (pending edits saved, the main window's closing steps run), opens
    // `choice` with new windows and remembers it. When the new shop cannot be opened (the reason
    // has been shown), the old one is opened again. False when the shop was not switched.
    bool switchShop(const ShopDialog::Choice& choice);

    const AppLayout& layout() const { return m_layout; }

    SessionState& state() { return m_state; }
    ShopData* dataModule() const { return m_dataModule.get(); }
    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    CopyListDialog* copyListDialog() const;
    SettingsWindow* settingsWindow() const;
    PictureViewer* pictureViewer() const;
    ToolLibraryWindow* toolLibraryWindow() const;
    RequirementsWindow* requirementsWindow() const;
    AboutWindow* aboutWindow() const;
    PictureListsWindow* pictureListsWindow() const;
    QueryEditor* queryEditor() const;
    automation::AutomationServer* automationServer() const { return m_automation.get(); }
    // Started by the bus for an automation client ("AUTOMATION" or "EMBEDDING").
    bool startedForAutomation() const { return m_startedForAutomation; }

private:
    // The automation server's class factory; true when the program goes on.
    bool prepareAutomation(const QStringList& arguments);
    // Chooses the shop and makes it the working directory; false when the program ends here.
    bool chooseShop(const QString& requested);
    // Makes `choice` the working directory and remembers it; a shop chosen by the user also
    // sets the tool-list database. False (with the reason shown) when that fails.
    bool enterShop(const ShopDialog::Choice& choice, bool chosen);
    // Steps 2 to 4; false (with the reason shown) when a database cannot be opened.
    bool openWindows();
    void closeWindows();
    void createWindows();
    void destroyWindows();
    void connectMainWindow();

    AppLayout m_layout;
    SessionState m_state;
    bool m_automationEnabled = false;
    bool m_startedForAutomation = false;
    bool m_registerWhenStarted = false;
    bool m_running = false;
    int m_exitCode = 1;
    std::unique_ptr<automation::AutomationServer> m_automation;
    std::unique_ptr<ShopData> m_dataModule;
    std::unique_ptr<MainWindow> m_mainWindow;
    // Windows of the main window (it is their parent); deleted before it.
    QPointer<CopyListDialog> m_copyListDialog;
    QPointer<SettingsWindow> m_settingsWindow;
    QPointer<PictureViewer> m_pictureViewer;
    QPointer<ToolLibraryWindow> m_toolLibraryWindow;
    QPointer<RequirementsWindow> m_requirementsWindow;
    QPointer<AboutWindow> m_aboutWindow;
    QPointer<PictureListsWindow> m_pictureListsWindow;
    QPointer<QueryEditor> m_queryEditor;
};

} // namespace corvane
