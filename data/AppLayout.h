#pragma once

#include <QString>

namespace corvane {

// Where the program's own files live. Two layouts:
//
// Portable: the program runs from a folder of its own (a build, a copy per shop). corvane.ini
// lives beside the executable, settings.mdb is opened from the working directory (its presence
// beside the executable lets the grid layouts apply), and the delivered templates and help files
// are found beside the executable.
//
// Installed: the program was installed into a system or user prefix (bin/corvane with
// share/corvane/ beside it). The user's files live in the user's folders: corvane.ini in
// $XDG_CONFIG_HOME/corvane/, settings.mdb in $XDG_DATA_HOME/corvane/; the delivered templates and
// help files are read from share/corvane/ and never written.
//
// The layout is portable when corvane.ini is beside the executable, or when its folder is no
// installation (no share/corvane/ beside it) and the user may write to it; installed otherwise.
// This class alone decides it; the program hands its folders to whoever needs them.
class AppLayout
{
public:
    enum class Kind { Portable, Installed };

    // The layout of a program whose executable is in `programFolder`.
    explicit AppLayout(const QString& programFolder);
    // The layout of the running program.
    static AppLayout ofRunningProgram();

    Kind kind() const { return m_kind; }
    bool isInstalled() const { return m_kind == Kind::Installed; }

    // The folder of the executable, ending in '/'.
    const QString& programFolder() const { return m_programFolder; }
    // Where a program installed from this folder keeps its delivered files:
    // programFolder + "../share/corvane/", cleaned, ending in '/'.
    QString deliveredFolder() const;
    // Whether `path` (which need not exist yet) lies in `folder` or below it; false when the
    // folder does not exist.
    static bool liesIn(const QString& path, const QString& folder);

    // The folder of corvane.ini, ending in '/': the program folder, or $XDG_CONFIG_HOME/corvane/.
    QString configFolder() const;
    // The folder of settings.mdb, ending in '/': empty for a portable program (the working
    // directory), else $XDG_DATA_HOME/corvane/.
    QString settingsFolder() const;
    // The folder in which settings.mdb must exist for the grid layouts to apply: the program
    // folder, or $XDG_DATA_HOME/corvane/.
    QString layoutCheckFolder() const;

    // The user's folders of an installed program: $XDG_CONFIG_HOME/corvane/ and
    // $XDG_DATA_HOME/corvane/ (~/.config and ~/.local/share when those are not set).
    static QString userConfigFolder();
    static QString userDataFolder();

    // A delivered file (help, report templates): `name` in the program folder (without regard
    // to letter case), else in the installed delivered folder. Without either, the path in the
    // program folder.
    static QString findDeliveredFile(const QString& programFolder, const QString& name);

private:
    QString m_programFolder;
    Kind m_kind = Kind::Portable;
};

} // namespace corvane
