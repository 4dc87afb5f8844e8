#include "common/TestSupport.h"

#include "data/DataError.h"
#include "dbtool/DbTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <atomic>

namespace corvane::test {

namespace {

std::atomic<int> serial{0};

template <typename Fn> auto withDatabase(const QString& file, Fn fn)
{
    const QString name = QStringLiteral("test-support-%1").arg(serial.fetch_add(1));
    struct Remover
    {
        QString name;
        ~Remover() { QSqlDatabase::removeDatabase(name); }
    } remover{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open()) qFatal("cannot open %s", qPrintable(file));
    auto result = fn(db);
    db.close();
    return result;
}

QSqlQuery run(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    if (!q.exec()) qFatal("SQL failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

} // namespace

TempShop::TempShop()
{
    dbtool::createDatabases(m_dir.path());
}

qint64 TempShop::addProgram(const QString& partNumber, const QString& operation,
                            const QString& assembly)
{
    return withDatabase(toolList(), [&](QSqlDatabase& db) {
        QSqlQuery q = run(db,
                          QStringLiteral("INSERT INTO Programs (P_PART_NUMBER, P_OPERATION, "
                                         "P_ASSY_NUMBER) VALUES (?, ?, ?)"),
                          {partNumber.isNull() ? QVariant() : QVariant(partNumber),
                           operation.isEmpty() ? QVariant() : QVariant(operation),
                           assembly.isEmpty() ? QVariant() : QVariant(assembly)});
        return q.lastInsertId().toLongLong();
    });
}

void TempShop::addTools(qint64 programId, const QVariantList& sequence,
                        const QStringList& toolNumbers)
{
    withDatabase(toolList(), [&](QSqlDatabase& db) {
        for (int i = 0; i < sequence.size(); ++i) {
            const QVariant s = sequence[i];
            const QString number = i < toolNumbers.size() ? toolNumbers[i] : QString::number(i + 1);
            run(db,
                QStringLiteral("INSERT INTO Tool8 (S_ID, T_NUMBER, T_DESCRIPT, S_NUMBER, T_SIZE) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {programId, number.isEmpty() ? QVariant() : QVariant(number),
                 QStringLiteral("tool %1").arg(s.isValid() ? s.toString() : QStringLiteral("-")),
                 s.isValid() ? QVariant(s.toDouble()) : QVariant(),
                 QStringLiteral("size %1").arg(i + 1)});
        }
        return 0;
    });
}

void execSql(const QString& file, const QString& sql, const QVariantList& binds)
{
    withDatabase(file, [&](QSqlDatabase& db) {
        run(db, sql, binds);
        return 0;
    });
}

QVariant queryValue(const QString& file, const QString& sql, const QVariantList& binds)
{
    return withDatabase(file, [&](QSqlDatabase& db) {
        QSqlQuery q = run(db, sql, binds);
        return q.next() ? q.value(0) : QVariant();
    });
}

QVariantList queryColumn(const QString& file, const QString& sql, const QVariantList& binds)
{
    return withDatabase(file, [&](QSqlDatabase& db) {
        QSqlQuery q = run(db, sql, binds);
        QVariantList out;
        while (q.next())
            out.append(q.value(0));
        return out;
    });
}

QString errorOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const DataError& e) {
        return e.message();
    }
    return QString();
}

QString testDataFile(const QString& name)
{
    const QString dir = qEnvironmentVariable("CORVANE_TESTDATA");
    if (dir.isEmpty()) return QString();
    const QString path = QDir(dir).filePath(name);
    return QFileInfo(path).isFile() ? path : QString();
}

QString missingTestData(const QString& name)
{
    if (!testDataFile(name).isEmpty()) return QString();
    const QString dir = qEnvironmentVariable("CORVANE_TESTDATA");
    if (dir.isEmpty())
        return QStringLiteral("%1 is expected in the folder named by CORVANE_TESTDATA, which is "
                              "not set")
            .arg(name);
    return QStringLiteral("%1 is expected in %2 (CORVANE_TESTDATA)")
        .arg(name, QDir::toNativeSeparators(dir));
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

} // namespace corvane::test
