#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The one description of Corvane's three databases: tables, fields in their order, kinds and
// indexes. The database tool creates files from it and checks files against it; the program
// itself never creates a table and reads the field kinds from the file it opens.
namespace corvane::schema {

enum class Kind {
    Counter,  // assigned by the database when a row is added; the table's key
    Whole,    // whole number
    Decimal,  // decimal number
    Text,     // short text
    LongText, // multi-line text without a short length limit
    YesNo,    // Boolean
};

// The most characters a text field holds, in a file as on a server (VARCHAR(255)): both refuse
// longer text alike.
constexpr int TextLength = 255;

// The number of characters of `text` as a text field counts them (code points).
int textLength(const QString& text);

struct FieldDef
{
    QString name;
    Kind kind;
    bool noCase = false; // text compared without regard to letter case (indexed text)
};

struct IndexDef
{
    QString name;
    QStringList fields;
    bool unique = false;
};

struct TableDef
{
    QString name;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    // The field that ties a row to its tool list (Tool8's S_ID); empty for other tables.
    QString listField = {};

    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // any letter case; -1 when missing
};

struct DatabaseDef
{
    QString fileName; // the file name the program looks for
    QList<TableDef> tables;

    const TableDef* table(const QString& name) const; // any letter case
};

// The declared SQL type of a kind; reading a file back maps declared types to kinds with
// kindOfDeclaredType, so the two stay in step.
QString declaredType(Kind kind);
Kind kindOfDeclaredType(const QString& declared, bool primaryKey);

// An SQL identifier in double quotes, inner quotes doubled.
QString quoted(const QString& identifier);

// The database engines the tool lists can live in: an SQLite file, or a PostgreSQL server that
// several stations share.
enum class Engine { Sqlite, Postgres };

// CREATE TABLE and CREATE INDEX statements for one table. On a server, names are stored in
// lower case (so that SQL typed without quotes finds them), text compares byte by byte ("C"),
// text compared without regard to letter case is indexed on lower(), counters are identity
// columns, Yes/No fields hold 0 and 1, and a table without a counter gets a hidden key column
// `rowid` (the engine's row id on SQLite).
QStringList createStatements(const TableDef& table, Engine engine = Engine::Sqlite);
// The definition of a table of the three databases, by name in any letter case; nullptr when
// it is none of theirs.
const TableDef* knownTable(const QString& name);

const DatabaseDef& toolListDatabase(); // corvane2000.mdb: Programs, Tool8, FixtureRpt, ToolRpt
const DatabaseDef& settingsDatabase(); // settings.mdb: grid1, grid2, picklist
const DatabaseDef& libraryDatabase();  // ToolLibrary.mdb: tools

const TableDef& programsTable();
const TableDef& tool8Table();

// The fields the Settings window offers pick lists for, in its order.
const QStringList& pickListFields();

} // namespace corvane::schema
