#include "data/DatabaseFile.h"

namespace corvane {

DatabaseFileKind databaseFileKind(const QByteArray& head)
{
    if (head.isEmpty()) return DatabaseFileKind::Empty;
    if (head.startsWith(QByteArray("\0\1\0\0", 4)) &&
        (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB"))
        return DatabaseFileKind::Access;
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) return DatabaseFileKind::Sqlite;
    return DatabaseFileKind::Other;
}

bool isWalMode(const QByteArray& head)
{
    // Bytes 18 and 19 hold the file format's write and read versions: 2 in WAL mode.
    return databaseFileKind(head) == DatabaseFileKind::Sqlite && head.size() >= 20 &&
           head[18] == 2 && head[19] == 2;
}

} // namespace corvane
