#include "data/FileNames.h"

#include "data/AppLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace corvane {

QString resolveFileName(const QString& dir, const QString& name)
{
    const QFileInfo given(dir.isEmpty() ? name : QDir(dir).filePath(name));
    if (given.exists()) return given.filePath();
    const QDir folder = given.dir();
    const QString wanted = given.fileName();
    // The names are compared as the folder lists them, without looking at each file or sorting
    // them: a shop folder may hold thousands of pictures, and every read of a setting from a
    // missing corvane.ini comes here. Of several spellings, the first in code-point order wins.
    QString found;
    const auto consider = [&](const QString& entry) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0) return;
        if (QFileInfo(folder.filePath(entry)).isDir()) return;
        if (found.isEmpty() || entry < found) found = entry;
    };
#ifdef Q_OS_UNIX
    if (DIR* entries = ::opendir(QFile::encodeName(folder.path()).constData())) {
        while (const dirent* entry = ::readdir(entries))
            consider(QFile::decodeName(entry->d_name));
        ::closedir(entries);
    }
#else
    QDirIterator entries(folder.path(),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext())
        consider(QFileInfo(entries.next()).fileName());
#endif
    return found.isEmpty() ? given.filePath() : folder.filePath(found);
}

QString programFolder()
{
    QString dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

QString findProgramFile(const QString& programFolder, const QString& name)
{
    return AppLayout::findDeliveredFile(programFolder, name);
}

} // namespace corvane
