#include "data/Field.h"

#include "data/DataError.h"
#include "data/Dataset.h"

#include <QLocale>
#include <cmath>

namespace corvane {

using schema::Kind;

namespace convert {

namespace {

bool isNumeric(Kind k)
{
    return k == Kind::Counter || k == Kind::Whole || k == Kind::Decimal;
}

QString decimalText(double d)
{
    if (d == 0) return QStringLiteral("0"); // no "-0"
    return QString::number(d, 'g', 15);
}

bool parseWhole(const QString& text, qint64* out)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (ok) *out = v;
    return ok;
}

bool parseDecimal(const QString& text, double* out)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (ok && std::isfinite(v)) {
        *out = v;
        return true;
    }
    return false;
}

[[noreturn]] void notValid(const QString& text, const char* what, const QString& field)
{
    throw DataError(QStringLiteral("'%1' is not a valid %2 value for the field %3")
                        .arg(text, QLatin1String(what), field));
}

} // namespace

QString toText(const QVariant& v, Kind kind)
{
    if (v.isNull()) return QString();
    switch (kind) {
    case Kind::Counter:
    case Kind::Whole:
        if (v.typeId() == QMetaType::Double) return decimalText(v.toDouble());
        return v.toString();
    case Kind::Decimal: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? decimalText(d) : v.toString();
    }
    case Kind::YesNo:
        return toYesNo(v, kind) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Text:
    case Kind::LongText:
        break;
    }
    return v.toString();
}

qint64 toWhole(const QVariant& v, Kind kind, const QString& field)
{
    if (v.isNull()) return 0;
    if (kind == Kind::YesNo) return toYesNo(v, kind) ? -1 : 0;
    if (v.typeId() == QMetaType::Double) return std::llround(v.toDouble());
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
    const QString text = v.toString();
    if (text.trimmed().isEmpty()) return 0;
    qint64 out = 0;
    if (parseWhole(text, &out)) return out;
    double d = 0;
    if (parseDecimal(text, &d)) return std::llround(d);
    notValid(text, "integer", field);
}

double toDecimal(const QVariant& v, Kind kind, const QString& field)
{
    if (v.isNull()) return 0;
    if (kind == Kind::YesNo) return toYesNo(v, kind) ? -1 : 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ||
        v.typeId() == QMetaType::Int)
        return v.toDouble();
    const QString text = v.toString();
    if (text.trimmed().isEmpty()) return 0;
    double d = 0;
    if (parseDecimal(text, &d)) return d;
    notValid(text, "floating point", field);
}

bool toYesNo(const QVariant& v, Kind)
{
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = t.toDouble(&ok);
        return ok && d != 0;
    }
    return v.toDouble() != 0;
}

QVariant fromText(const QString& text, Kind kind, const QString& field)
{
    if (text.isEmpty()) return QVariant();
    switch (kind) {
    case Kind::Counter:
    case Kind::Whole: {
        qint64 out = 0;
        if (!parseWhole(text, &out)) notValid(text, "integer", field);
        return out;
    }
    case Kind::Decimal: {
        double d = 0;
        if (!parseDecimal(text, &d)) notValid(text, "floating point", field);
        return d;
    }
    case Kind::YesNo: {
        const QString t = text.trimmed();
        for (const char* yes : {"true", "yes", "-1", "1", "on"})
            if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) return 1;
        for (const char* no : {"false", "no", "0", "off"})
            if (t.compare(QLatin1String(no), Qt::CaseInsensitive) == 0) return 0;
        notValid(text, "boolean", field);
    }
    case Kind::Text:
    case Kind::LongText:
        break;
    }
    return text;
}

QVariant fromWhole(qint64 v, Kind kind)
{
    if (kind == Kind::Decimal) return double(v);
    if (kind == Kind::YesNo) return v != 0 ? 1 : 0;
    if (!isNumeric(kind)) return QString::number(v);
    return v;
}

QVariant fromDecimal(double v, Kind kind)
{
    switch (kind) {
    case Kind::Counter:
    case Kind::Whole:
        return qint64(std::llround(v));
    case Kind::Decimal:
        return v;
    case Kind::YesNo:
        return v != 0 ? 1 : 0;
    case Kind::Text:
    case Kind::LongText:
        break;
    }
    return decimalText(v);
}

QVariant fromYesNo(bool v, Kind kind)
{
    if (kind == Kind::Text || kind == Kind::LongText)
        return v ? QStringLiteral("True") : QStringLiteral("False");
    return v ? (kind == Kind::YesNo ? 1 : -1) : 0;
}

} // namespace convert

QString Field::fieldName() const
{
    return m_ds->fieldInfo(m_index).name;
}
Kind Field::kind() const
{
    return m_ds->fieldInfo(m_index).kind;
}
bool Field::isNull() const
{
    return m_ds->value(m_index).isNull();
}
QVariant Field::value() const
{
    return m_ds->value(m_index);
}
void Field::setValue(const QVariant& v)
{
    m_ds->setValue(m_index, v);
}
void Field::clear()
{
    m_ds->setValue(m_index, QVariant());
}

QString Field::asString() const
{
    return convert::toText(value(), kind());
}
void Field::setAsString(const QString& text)
{
    m_ds->setValue(m_index, convert::fromText(text, kind(), fieldName()));
}
qint64 Field::asInteger() const
{
    return convert::toWhole(value(), kind(), fieldName());
}
void Field::setAsInteger(qint64 v)
{
    m_ds->setValue(m_index, convert::fromWhole(v, kind()));
}
double Field::asFloat() const
{
    return convert::toDecimal(value(), kind(), fieldName());
}
void Field::setAsFloat(double v)
{
    m_ds->setValue(m_index, convert::fromDecimal(v, kind()));
}
bool Field::asBoolean() const
{
    return convert::toYesNo(value(), kind());
}
void Field::setAsBoolean(bool v)
{
    m_ds->setValue(m_index, convert::fromYesNo(v, kind()));
}

} // namespace corvane
