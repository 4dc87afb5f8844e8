#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>

namespace corvane::test {

// A temporary folder with the three empty databases made by the database tool.
class TempShop
{
public:
    TempShop();
    QString dir() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString toolList() const { return file(QStringLiteral("corvane2000.mdb")); }
    QString settings() const { return file(QStringLiteral("settings.mdb")); }
    QString library() const { return file(QStringLiteral("ToolLibrary.mdb")); }

    // Adds a tool list; returns its P_ID.
    qint64 addProgram(const QString& partNumber, const QString& operation = {},
                      const QString& assembly = {});
    // Adds tools to a list with the given S_NUMBERs (an invalid QVariant: empty) and T_NUMBERs
    // "1", "2", ... unless given; T_DESCRIPT is "tool <S_NUMBER>".
    void addTools(qint64 programId, const QVariantList& sequence,
                  const QStringList& toolNumbers = {});

private:
    QTemporaryDir m_dir;
};

// Runs one statement on a database file through a connection of its own; fails the test on error.
void execSql(const QString& file, const QString& sql, const QVariantList& binds = {});
// The first column of the first row of a query, or an invalid QVariant.
QVariant queryValue(const QString& file, const QString& sql, const QVariantList& binds = {});
// All values of the first column.
QVariantList queryColumn(const QString& file, const QString& sql, const QVariantList& binds = {});

// The message of the DataError that `fn` throws; empty when it throws none.
QString errorOf(const std::function<void()>& fn);

// A file of the real Access files some tests read, from the folder CORVANE_TESTDATA that the
// build sets (by default ../shared/testdata beside the project); empty when it is missing.
QString testDataFile(const QString& name);
// Empty when that file is there; otherwise one line saying where it is expected.
QString missingTestData(const QString& name);

} // namespace corvane::test

// Skips the test, saying where the file is expected, when a real Access file is missing.
#define CORVANE_REQUIRE_TESTDATA(name)                                                             \
    do {                                                                                           \
        const QString missing_ = corvane::test::missingTestData(name);                             \
        if (!missing_.isEmpty()) QSKIP(qPrintable(missing_));                                      \
    } while (false)

namespace corvane::test {

QByteArray fileBytes(const QString& path);

} // namespace corvane::test
