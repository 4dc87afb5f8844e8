#include "data/AppLayout.h"

#include "data/FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvane {

namespace {

const QString ConfigFileName = QStringLiteral("corvane.ini");
const QString ProgramSubfolder = QStringLiteral("corvane/");

QString withSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString installedFolder(const QString& programFolder)
{
    return withSlash(QDir::cleanPath(programFolder + QStringLiteral("../share/corvane")));
}

} // namespace

AppLayout::AppLayout(const QString& programFolder) : m_programFolder(withSlash(programFolder))
{
    const bool iniBeside = QFileInfo(resolveFileName(m_programFolder, ConfigFileName)).isFile();
    // An installation's own folder counts as installed even where the user may write to it (an
    // install into ~/.local, or a program run by root).
    const bool installation = QFileInfo(installedFolder(m_programFolder)).isDir();
    const bool writable = QFileInfo(m_programFolder).isWritable();
    m_kind = iniBeside || (!installation && writable) ? Kind::Portable : Kind::Installed;
}

AppLayout AppLayout::ofRunningProgram()
{
    return AppLayout(QCoreApplication::applicationDirPath());
}

QString AppLayout::deliveredFolder() const
{
    return installedFolder(m_programFolder);
}

bool AppLayout::liesIn(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty()) return false;
    // The file may not exist yet (a Save As): its folder decides.
    const QFileInfo file(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !dir.isEmpty() && withSlash(dir).startsWith(withSlash(root));
}

QString AppLayout::configFolder() const
{
    return isInstalled() ? userConfigFolder() : m_programFolder;
}

QString AppLayout::settingsFolder() const
{
    return isInstalled() ? userDataFolder() : QString();
}

QString AppLayout::layoutCheckFolder() const
{
    return isInstalled() ? userDataFolder() : m_programFolder;
}

QString AppLayout::userConfigFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           ProgramSubfolder;
}

QString AppLayout::userDataFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           ProgramSubfolder;
}

QString AppLayout::findDeliveredFile(const QString& programFolder, const QString& name)
{
    const QString folder = withSlash(programFolder);
    const QString beside = resolveFileName(folder, name);
    if (QFileInfo(beside).isFile()) return beside;
    const QString installed = resolveFileName(installedFolder(folder), name);
    if (QFileInfo(installed).isFile()) return installed;
    return beside;
}

} // namespace corvane
