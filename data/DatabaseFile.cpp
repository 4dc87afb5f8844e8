/*
 * Checks a database file before it is opened: what its first bytes say it is, whether a SQLite
 * header is in WAL mode, the shell command that imports an Access file, and what blocks rolling
 * back an unfinished save. Each function stands alone.
 */
#include "data/DatabaseFile.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

DatabaseFileKind databaseFileKind(const QByteArray& head)
{
    if (head.isEmpty()) return DatabaseFileKind::Empty;
    // Access needs a four-byte prefix and one of two 15-byte names at offset 4; a shorter head
    // compares unequal and gives Other.
    if (head.startsWith(QByteArray("\0\1\0\0", 4)) &&
        (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
        return DatabaseFileKind::Access;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) return DatabaseFileKind::Sqlite;
    return DatabaseFileKind::Other;
}

QString shellQuoted(const QString& path)
{
    // Example: /shop/a b stays in double quotes. /shop/$x goes in single quotes, and any single
    // quote inside it becomes '\'' so the shell joins the pieces again.
    static const QString special = QStringLiteral("\"$`\\!");
    for (const QChar c : path)
        if (special.contains(c)) {
            QString s = path;
            s.replace(QLatin1Char('\''), QLatin1String("'\\''"));
            return QLatin1Char('\'') + s + QLatin1Char('\'');
        }
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString accessImportCommand(const QString& accessFile)
{
    const QFileInfo info(accessFile);
    return QStringLiteral("corvane-db import-mdb %1 %2")
        .arg(shellQuoted(QDir::toNativeSeparators(info.absoluteFilePath())),
             shellQuoted(QDir::toNativeSeparators(
                 info.absoluteDir().filePath(QStringLiteral("converted")))));
}

bool isWalMode(const QByteArray& head)
{
    // Bytes 18 and 19 hold the file format's write and read versions: 2 in WAL mode.
    return databaseFileKind(head) == DatabaseFileKind::Sqlite && head.size() >= 20 &&
           head[18] == 2 && head[19] == 2;
}

QString unfinishedSaveBlocker(const QString& path)
{
    const QFileInfo file(path);
    const bool fileReadOnly = !file.isWritable();
    const bool folderReadOnly = !QFileInfo(file.absolutePath()).isWritable();
    if (fileReadOnly && folderReadOnly) return QStringLiteral("the file and its folder");
    if (fileReadOnly) return QStringLiteral("the file");
    if (folderReadOnly) return QStringLiteral("its folder");
    return QString();
}

} // namespace corvane
