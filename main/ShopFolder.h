#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace corvane {

// The rules of a shop folder: the folder that holds a shop's databases. The program makes it its
// working directory, so the default tool-list database, the tool library, a relative
// DatabaseFile and the bare template names are found there. A shop folder holds:
//   corvane2000.mdb   the tool lists (not needed when they are on a PostgreSQL server)
//   ToolLibrary.mdb   the tool library
//   settings.mdb      the grid layouts and pick lists, where the program keeps them in the shop
//                     (a portable program; an installed one keeps its own in the user's folder)
// File names are matched without regard to letter case, as the program opens them.
class ShopFolder
{
public:
    struct Needs
    {
        bool toolListsOnServer = false;
        bool settingsInShop = true;
    };

    // The files `dir` lacks, each named with what it holds ("corvane2000.mdb (the tool lists)");
    // a folder that does not exist lacks everything and says so. Empty: `dir` is a shop.
    static QStringList lacks(const QString& dir, const Needs& needs);
    // What `dir` lacks, then what its databases lack of their schema (as `corvane-db check`
    // says, prefixed with the file name). Empty: the folder may be opened as a shop.
    static QStringList check(const QString& dir, const Needs& needs);
    // The message for a folder that is no shop (or not there at all).
    static QString notAShopText(const QString& dir, const QStringList& problems);

    // A new empty shop in `dir` (made when missing), as `corvane-db create`: the three
    // databases with their layouts and sample pick lists. Throws DataError (nothing is made when
    // one of the files exists already).
    static void createEmpty(const QString& dir);
    // A demo shop in `dir`, which must be empty or missing, as `corvane-db demo`: tool lists, a
    // tool library and pictures. `progress` gets 0..100 (called on the calling thread). Throws
    // DataError.
    static void createDemo(const QString& dir, const std::function<void(int)>& progress = {});

    // The result of trying a server's connection string.
    struct ServerCheck
    {
        QString error;      // why it cannot be used; empty when it can
        bool empty = false; // it connects but holds none of the tool-list tables yet
    };
    // Reads the connection string (a password in it is refused), connects and checks the
    // tool-list tables. Blocks for at most the connection's timeouts.
    static ServerCheck checkServer(const QString& address);
    // Makes the tool-list tables in an empty server database (as `corvane-db create SERVER`).
    static void createServerTables(const QString& address);
    // The folder of a server shop's files: made when missing, with an empty tool library (and,
    // when `needs.settingsInShop`, settings.mdb) where none is. Throws DataError.
    static void prepareServerFiles(const QString& dir, const Needs& needs);

    // settings.mdb in `folder` with its default layouts and pick lists, made when missing (an
    // installed program's own, on first need). Throws DataError.
    static void ensureSettings(const QString& folder);

    // `dir` as it is remembered: absolute and clean, no trailing separator.
    static QString absolute(const QString& dir);
};

} // namespace corvane
