/*
 * Builds the definitions of the three databases as function-local statics, each made once on its
 * first call, and turns a definition into SQL: quoted identifiers, declared types and CREATE
 * statements. declaredType and kindOfDeclaredType are a pair, so a field written with one kind is
 * read back as the same kind. The database accessors copy programsTable and tool8Table into their
 * table lists, so the two lookups give definitions equal to those the tool-list database holds.
 */
#include "data/Schema.h"

namespace corvane::schema {

namespace {

TableDef makeTable(const QString& name, QList<FieldDef> fields, QList<IndexDef> indexes = {})
{
    return TableDef{name, std::move(fields), std::move(indexes)};
}

// Every name becomes a Text field with noCase left false; fields of other kinds are appended
// around these in order.
QList<FieldDef> texts(const QStringList& names)
{
    QList<FieldDef> out;
    for (const QString& n : names)
        out.append({n, Kind::Text});
    return out;
}

} // namespace

QStringList TableDef::fieldNames() const
{
    QStringList out;
    for (const FieldDef& f : fields)
        out.append(f.name);
    return out;
}

// A linear search that ignores letter case and returns the first match, so "p_id" finds P_ID at 0.
int TableDef::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

const TableDef* DatabaseDef::table(const QString& name) const
{
    for (const TableDef& t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

// Example: a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString out = identifier;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString declaredType(Kind kind)
{
    switch (kind) {
    case Kind::Counter:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Kind::Whole:
        return QStringLiteral("INTEGER");
    case Kind::Decimal:
        return QStringLiteral("DOUBLE");
    case Kind::Text:
        return QStringLiteral("VARCHAR(255)");
    case Kind::LongText:
        return QStringLiteral("LONGTEXT");
    case Kind::YesNo:
        return QStringLiteral("BOOLEAN");
    }
    // Reached only for a value outside the enum, since each named kind returns inside the switch.
    return QStringLiteral("TEXT");
}

Kind kindOfDeclaredType(const QString& declared, bool primaryKey)
{
    // The tests run in order and the first match wins, so INT is tested first: "BIGINT" and
    // "INTEGER" give Whole, or Counter for the key. Each text of declaredType maps back to its own
    // kind: DOUBLE to Decimal, BOOLEAN to YesNo, VARCHAR(255) to Text, and LONGTEXT to LongText
    // because it holds none of the earlier words.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT"))) return primaryKey ? Kind::Counter : Kind::Whole;
    if (t.contains(QLatin1String("BOOL")) || t.contains(QLatin1String("BIT")) ||
        t.contains(QLatin1String("YESNO")))
        return Kind::YesNo;
    if (t.contains(QLatin1String("DOUB")) || t.contains(QLatin1String("REAL")) ||
        t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DEC")) ||
        t.contains(QLatin1String("NUM")))
        return Kind::Decimal;
    if (t.contains(QLatin1String("LONGTEXT")) || t.contains(QLatin1String("MEMO")))
        return Kind::LongText;
    return Kind::Text;
}

// Gives the CREATE TABLE statement first and then one CREATE INDEX per index, so every index is
// made on a table that already exists. Programs yields four statements.
QStringList createStatements(const TableDef& table)
{
    QStringList columns;
    for (const FieldDef& f : table.fields) {
        QString col = quoted(f.name) + QLatin1Char(' ') + declaredType(f.kind);
        // Among the definitions here, only P_PART_NUMBER sets noCase.
        if (f.noCase) col += QLatin1String(" COLLATE NOCASE");
        columns.append(col);
    }
    QStringList out{QStringLiteral("CREATE TABLE %1 (%2)")
                        .arg(quoted(table.name), columns.join(QLatin1String(", ")))};
    for (const IndexDef& idx : table.indexes) {
        QStringList cols;
        for (const QString& c : idx.fields)
            cols.append(quoted(c));
        out.append(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(idx.unique ? QStringLiteral("UNIQUE ") : QString(), quoted(idx.name),
                            quoted(table.name), cols.join(QLatin1String(", "))));
    }
    return out;
}

const TableDef& programsTable()
{
    static const TableDef t = [] {
        QList<FieldDef> f{{"P_ID", Kind::Counter}, {"P_PART_NUMBER", Kind::Text, true}};
        f += texts({"P_OPERATION", "P_CUSTOMER", "P_PART_NAME", "P_FILE_NAME", "P_DATE",
                    "P_MACHINE", "P_OP_DESCRIPTION", "P_VERSION", "P_ASSY_NUMBER", "P_PART_REV",
                    "P_ASSY_REV", "P_CYCLE", "P_MATERIAL", "P_SKETCH", "P_OP_REVISION",
                    "P_DIRECTORY", "P_MACHINE_NAME", "P_MACHINE_TIME"});
        f += {{"P_PICTURE", Kind::LongText},
              {"P_NUM_PARTS", Kind::Whole},
              {"P_FIXTURE", Kind::Text},
              {"P_SET_DATA", Kind::LongText}};
        // P_ID has two unique indexes, PrimaryKey and P_ID. The part number also has an index that
        // is not unique.
        return makeTable("Programs", f,
                         {{"PrimaryKey", {"P_ID"}, true},
                          {"P_ID", {"P_ID"}, true},
                          {"P_PART_NUMBER", {"P_PART_NUMBER"}, false}});
    }();
    return t;
}

const TableDef& tool8Table()
{
    static const TableDef t = [] {
        QList<FieldDef> f{{"S_COUNTER", Kind::Counter}, {"S_ID", Kind::Whole}};
        f += texts({"T_NUMBER", "T_DESCRIPT", "T_MATERIAL", "T_RADIUS", "T_DEPTH", "T_STAND_OU",
                    "T_Z_OFFSET", "T_COMP"});
        f += {{"S_NUMBER", Kind::Decimal},
              {"S2_DESCRIP", Kind::Text},
              {"T_HOLDER", Kind::Text},
              {"T_MEMO", Kind::LongText}};
        f += texts({"T_LIFE", "T_SIZE", "T_TYPE", "T_COOLANT", "T_FEED", "T_SPEED", "T_INSERT",
                    "T_BRAND", "T_PICTURE", "T_ID"});
        f += {{"T_NUM_REQ", Kind::Whole}};
        // Not needed by the program (the tool view sorts itself) but it keeps the view fast.
        return makeTable("Tool8", f, {{"S_ID_S_NUMBER", {"S_ID", "S_NUMBER"}, false}});
    }();
    return t;
}

const DatabaseDef& toolListDatabase()
{
    // FixtureRpt and ToolRpt hold text fields only, with neither a counter nor an index.
    static const DatabaseDef db{
        "corvane2000.mdb",
        {programsTable(), tool8Table(),
         makeTable("FixtureRpt", texts({"f_part_number", "f_operation", "f_fixture", "f_filename",
                                        "f_num_parts"})),
         makeTable("ToolRpt",
                   texts({"t_id", "t_type", "t_descript", "t_material", "t_radius", "t_depth",
                          "t_stand_ou", "t_size", "t_insert", "t_brand", "t_num_req"}))}};
    return db;
}

const DatabaseDef& settingsDatabase()
{
    static const DatabaseDef db = [] {
        // grid1 and grid2 share this one list, so both layout tables have the same fields in the
        // same order.
        const QList<FieldDef> layout{{"counter", Kind::Counter}, {"column", Kind::Whole},
                                     {"width", Kind::Whole},     {"heading", Kind::Text},
                                     {"field", Kind::Text},      {"read_only", Kind::YesNo}};
        return DatabaseDef{
            "settings.mdb",
            {makeTable("grid1", layout), makeTable("grid2", layout),
             makeTable("picklist",
                       {{"ID", Kind::Counter}, {"fieldname", Kind::Text}, {"item", Kind::Text}},
                       {{"PrimaryKey", {"ID"}, true}})}};
    }();
    return db;
}

const DatabaseDef& libraryDatabase()
{
    static const DatabaseDef db = [] {
        QList<FieldDef> f{{"t_id", Kind::Counter}};
        f += texts({"t_number", "t_descript", "t_material", "t_radius", "t_depth", "t_stand_ou",
                    "t_z_offset", "t_comp", "s2_descrip", "t_holder"});
        f += {{"t_memo", Kind::LongText}};
        f += texts({"t_life", "t_size", "t_type", "t_coolant", "t_feed", "t_speed", "t_insert",
                    "t_brand", "t_picture"});
        // No index is listed for tools. t_id is still its key through the INTEGER PRIMARY KEY type
        // that declaredType gives a counter.
        return DatabaseDef{"ToolLibrary.mdb", {makeTable("tools", f)}};
    }();
    return db;
}

const QStringList& pickListFields()
{
    // Fourteen names: six from Programs and eight from Tool8.
    static const QStringList fields{"P_CUSTOMER",  "P_MACHINE",      "P_VERSION",  "P_MATERIAL",
                                    "P_DIRECTORY", "P_MACHINE_NAME", "T_MATERIAL", "T_HOLDER",
                                    "T_TYPE",      "T_COOLANT",      "T_FEED",     "T_SPEED",
                                    "T_INSERT",    "T_BRAND"};
    return fields;
}

} // namespace corvane::schema
