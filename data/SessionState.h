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

    // The configuration file beside the program.
    QString configFile() const { return programFolder + QStringLiteral("corvane.ini"); }
};

} // namespace corvane
