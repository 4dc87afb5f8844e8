#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// What the first bytes of a file say it is: the program opens only SQLite files, and names a
// Microsoft Access (Jet or ACE) file as such so that it can be imported instead.
enum class DatabaseFileKind { Empty, Access, Sqlite, Other };

DatabaseFileKind databaseFileKind(const QByteArray& head); // head: the file's first 100 bytes

// A path quoted for a shell command line: in double quotes, or in single quotes when it holds a
// character that a shell reads inside double quotes.
QString shellQuoted(const QString& path);

// The command that converts an Access file into Corvane databases, in a folder "converted" beside
// it: corvane-db import-mdb "/shop/corvane2000.mdb" "/shop/converted".
QString accessImportCommand(const QString& accessFile);

// Whether a SQLite file's header says it was left in WAL journal mode.
bool isWalMode(const QByteArray& head);

// What keeps a save that a crash left unfinished beside the file `path` (its rollback journal,
// "path-journal") from being rolled back here: "the file", "its folder" or "the file and its
// folder", whichever may not be written (rolling back rewrites the file and deletes the journal
// from the folder); empty when both may be written.
QString unfinishedSaveBlocker(const QString& path);

} // namespace corvane
