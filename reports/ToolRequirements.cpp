#include "reports/ToolRequirements.h"

#include "data/DataError.h"
#include "data/ShopData.h"
#include "data/WriteBatch.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace corvane::requirements {

double lifeValue(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        throw DataError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

namespace {

// The whole part of parts / life, cut toward zero. A quotient beyond what a whole-number field
// holds is refused instead of being stored wrapped round.
qint64 requiredCount(qint64 parts, double life, const QString& lifeText)
{
    const double quotient = std::trunc(double(parts) / life);
    if (!(quotient < double(std::numeric_limits<qint64>::max())))
        throw DataError(QStringLiteral("%1 parts at a tool life of '%2' need more tools than "
                                       "can be stored")
                            .arg(parts)
                            .arg(lifeText));
    return qint64(quotient);
}

} // namespace

void calculateRequired(ShopData& dm)
{
    const qint64 parts = dm.Table1.fieldByName(QStringLiteral("P_NUM_PARTS")).asInteger();
    Dataset& tools = dm.Table2;
    const int count = tools.recordCount();
    tools.first();
    if (parts <= 0 || count == 0) return;

    WriteBatch batch(dm.DAODatabase1);
    for (int i = 0; i < count; ++i) {
        // Each tool by its place in the list: saving a row numbered 0.5 numbers the whole list
        // anew (in the same order) and leaves the cursor on its last row.
        if (i >= tools.recordCount()) break;
        tools.setRecNo(i);
        double life = 0;
        const QString lifeText = tools.fieldByName(QStringLiteral("T_LIFE")).asString();
        if (!lifeText.isEmpty()) life = lifeValue(lifeText);
        if (life > 0) {
            const qint64 required = requiredCount(parts, life, lifeText);
            tools.edit();
            tools.fieldByName(QStringLiteral("T_NUM_REQ")).setAsInteger(required);
            tools.post();
        }
    }
    batch.commit();
}

} // namespace corvane::requirements
