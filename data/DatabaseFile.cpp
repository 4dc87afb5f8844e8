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

} // namespace corvane
