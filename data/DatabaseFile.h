#pragma once

#include <QByteArray>

namespace corvane {

// What the first bytes of a file say it is: the program opens only SQLite files, and names a
// Microsoft Access (Jet or ACE) file as such so that it can be imported instead.
enum class DatabaseFileKind { Empty, Access, Sqlite, Other };

DatabaseFileKind databaseFileKind(const QByteArray& head); // head: the file's first 100 bytes

// Whether a SQLite file's header says it was left in WAL journal mode.
bool isWalMode(const QByteArray& head);

} // namespace corvane
