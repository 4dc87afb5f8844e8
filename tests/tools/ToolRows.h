// Small helpers of the tool-row tests: a shop with tool lists whose rows are told apart by a
// letter in T_DESCRIPT, and the rows as the tool view and the file hold them.
#pragma once

#include "common/TestSupport.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/ShopData.h"
#include "tools/ToolClipboard.h"
#include "tools/ToolSequence.h"

#include <QStringList>
#include <QTest>
#include <QVariantList>
#include <functional>
#include <memory>

namespace corvane::test {

// Adds rows "a", "b", "c" ... (T_DESCRIPT) with the given S_NUMBERs (an invalid QVariant:
// empty) and T_NUMBERs (default "1", "2", ...; an empty text: empty).
inline void addLetteredTools(const TempShop& shop, qint64 programId, const QVariantList& numbers,
                             const QStringList& toolNumbers = {}, QChar firstLetter = u'a')
{
    for (int i = 0; i < numbers.size(); ++i) {
        const QString tool = i < toolNumbers.size() ? toolNumbers[i] : QString::number(i + 1);
        execSql(shop.toolList(),
                QStringLiteral(
                    "INSERT INTO Tool8 (S_ID, T_NUMBER, T_DESCRIPT, S_NUMBER) VALUES (?, ?, ?, ?)"),
                {programId, tool.isEmpty() ? QVariant() : QVariant(tool),
                 QString(QChar(firstLetter.unicode() + i)),
                 numbers[i].isValid() ? QVariant(numbers[i].toDouble()) : QVariant()});
    }
}

inline QString numberText(const QVariant& v)
{
    return v.isNull() ? QString() : QString::number(v.toDouble(), 'g', 15);
}

// "a:1 b:2 c:2.5": the rows of the view as they stand (T_DESCRIPT:S_NUMBER).
inline QString viewRows(const Dataset& ds)
{
    const int desc = ds.fieldIndex(QStringLiteral("T_DESCRIPT"));
    const int seq = ds.fieldIndex(QStringLiteral("S_NUMBER"));
    QStringList out;
    for (int row = 0; row < ds.displayCount(); ++row)
        out.append(ds.displayValue(row, desc).toString() + u':' +
                   numberText(ds.displayValue(row, seq)));
    return out.join(u' ');
}

// The same for the rows of one tool list in the file, in number order.
inline QString fileRows(const TempShop& shop, qint64 programId)
{
    const QVariantList rows = queryColumn(
        shop.toolList(),
        QStringLiteral(
            "SELECT COALESCE(T_DESCRIPT, '') || ':' || CASE WHEN S_NUMBER IS NULL THEN '' ELSE "
            "printf('%.15g', S_NUMBER) END FROM Tool8 WHERE S_ID = ? "
            "ORDER BY S_NUMBER, S_COUNTER"),
        {programId});
    QStringList out;
    for (const QVariant& r : rows)
        out.append(r.toString());
    return out.join(u' ');
}

// Two tool lists, "A" (current after opening) and "B", on a fresh database, with the data
// module, the tool rules on Table2 and the tool clipboard.
struct ToolShop
{
    TempShop shop;
    qint64 a = shop.addProgram(QStringLiteral("A"));
    qint64 b = shop.addProgram(QStringLiteral("B"));
    SessionState state;
    std::unique_ptr<ShopData> dm;
    std::unique_ptr<ToolSequence> rules;
    std::unique_ptr<ToolClipboard> clipboard;

    void open()
    {
        dm = std::make_unique<ShopData>(shop.toolList(), nullptr);
        rules = std::make_unique<ToolSequence>(*dm, state);
        rules->installHooks();
        clipboard = std::make_unique<ToolClipboard>(*dm, state);
        tools().first(); // the cursor hook sees the first row, as it does in the program
    }
    Dataset& tools() { return dm->Table2; }
    void showList(const QString& part) { QVERIFY(dm->Table1.findNearest({part})); }
    void setNumber(double value)
    {
        tools().edit();
        tools().fieldByName(QStringLiteral("S_NUMBER")).setAsFloat(value);
        tools().post();
    }
    QStringList toolNumbersInView()
    {
        QStringList out;
        const int f = tools().fieldIndex(QStringLiteral("T_NUMBER"));
        for (int row = 0; row < tools().displayCount(); ++row)
            out.append(tools().displayValue(row, f).toString());
        return out;
    }
    QStringList toolNumbersInFile(qint64 list)
    {
        QStringList out;
        for (const QVariant& v : queryColumn(
                 shop.toolList(),
                 QStringLiteral("SELECT T_NUMBER FROM Tool8 WHERE S_ID = ? ORDER BY S_NUMBER"),
                 {list}))
            out.append(v.toString());
        return out;
    }
};

inline QVariantList numbers(std::initializer_list<double> values)
{
    QVariantList out;
    for (double v : values)
        out.append(v);
    return out;
}

} // namespace corvane::test
