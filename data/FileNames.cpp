#include "data/FileNames.h"

#include "data/AppLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace corvane {

QString resolveFileName(const QString& dir, const QString& name)
{
    const QFileInfo given(dir.isEmpty() ? name : QDir(dir).filePath(name));
    if (given.exists()) return given.filePath();
    const QDir folder = given.dir();
    const QString wanted = given.fileName();
    const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return folder.filePath(entry);
    return given.filePath();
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
