#pragma once

#include <QString>
#include <QStringList>

namespace corvane::automation {

// How the program was started, from its command-line switches.
enum class StartMode {
    Normal,      // no switch: runs as usual and registers itself again, quietly
    RegServer,   // "REGSERVER": registers, then ends without a window
    UnregServer, // "UNREGSERVER": removes the registration, then ends without a window
    Automation,  // "AUTOMATION" or "EMBEDDING": started by the bus for a client
};

// The start mode named by the switches: each is introduced by "/" or "-", letter case does not
// count, the first switch that names one wins; other arguments are not looked at. The first
// argument is the program itself.
StartMode startModeFrom(const QStringList& arguments);

// The registration of the automation server under the user's data folder ($XDG_DATA_HOME, by
// default ~/.local/share):
//   dbus-1/services/Corvane.corvanex.service   the activation file: the session bus starts
//                                               the program with -AUTOMATION for a client
//   dbus-1/interfaces/Corvane.Icorvanex.xml    the interface description
// The activation file names the program's full path and the working directory of the start
// that registered it, in which the activated program looks for its databases.
class Registration
{
public:
    // `dataFolder` empty: the user's data folder.
    explicit Registration(const QString& dataFolder = {});

    QString serviceFile() const;
    QString interfaceFile() const;

    // The activation file's text for a program and the folder it is to run in.
    static QString serviceText(const QString& program, const QString& workingFolder);

    // Writes both files (a file already holding the text is left alone). False with a reason
    // when a file cannot be written or a path cannot be carried by the activation file.
    bool install(const QString& program, const QString& workingFolder, QString* error = nullptr);
    // Removes both files; true when neither is left.
    bool remove(QString* error = nullptr);

private:
    QString m_dataFolder;
};

} // namespace corvane::automation
