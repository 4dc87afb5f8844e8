#pragma once

#include <QString>
#include <array>

namespace corvane {

// The thirteen values of the tool clipboard, in slot order.
using ToolClipboardValues = std::array<QString, 13>;

// The run-time state the windows share: the configured paths, the touch flags and the tool
// rules' memory. One object is made at start-up and handed to the windows; nothing here is
// stored.
struct SessionState
{
    QString programFolder; // ends in '/'
    // The user's folders of an installed program (AppLayout), ending in '/'. Both are empty in a
    // portable program, whose corvane.ini lives in the program folder and whose settings.mdb is
    // opened from the working directory.
    QString userConfigFolder; // corvane.ini: $XDG_CONFIG_HOME/corvane/
    QString userDataFolder;   // settings.mdb: $XDG_DATA_HOME/corvane/
    // The delivered templates of an installed program (share/corvane/): read, never written.
    QString deliveredFolder;
    // The shop folder the program chose and made its working directory; empty when it runs in
    // the working directory it was started in.
    QString shopFolder;
    QString databaseFile = QStringLiteral("corvane2000.mdb");
    QString reportFile = QStringLiteral("corvane.qr2");
    QString picturePath;
    QString ncPath; // the folder of NC programs (NCPath)

    bool programGridTouched = false;
    bool toolGridTouched = false;
    bool pickListTouched = false;
    bool toolRowInserted = false;

    double currentToolNumber = 0;
    ToolClipboardValues toolClipboard;

    int queryButtonNumber = 0;
    bool queryButtonCtrl = false;

    // The folder of corvane.ini.
    QString configFolder() const
    {
        return userConfigFolder.isEmpty() ? programFolder : userConfigFolder;
    }
    // The folder whose settings.mdb lets the grid layouts apply.
    QString layoutCheckFolder() const
    {
        return userDataFolder.isEmpty() ? programFolder : userDataFolder;
    }
    // The folder Print and Preview put in front of their template names: the program folder.
    // An installed program has none of its own: a bare name is the shop's template (in the
    // working directory) or else the delivered one.
    QString reportFolder() const { return userDataFolder.isEmpty() ? programFolder : QString(); }
    // The configuration file.
    QString configFile() const { return configFolder() + QStringLiteral("corvane.ini"); }
};

} // namespace corvane
