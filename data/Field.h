#pragma once

#include "data/Schema.h"

#include <QString>
#include <QVariant>

namespace corvane {

class Dataset;

// What a view knows of one of its fields.
struct FieldInfo
{
    QString name;
    schema::Kind kind = schema::Kind::Text;
    QString baseColumn; // the column of the base table it is written to; empty: not writable
};

// The text, whole-number, decimal and yes/no conversions of a field value. An empty (null) field
// reads as empty text, 0 or false; writing empty text empties the field; text that does not
// convert into a numeric field fails with a message that names the value and the field.
namespace convert {
QString toText(const QVariant& v, schema::Kind kind);
qint64 toWhole(const QVariant& v, schema::Kind kind, const QString& field);
double toDecimal(const QVariant& v, schema::Kind kind, const QString& field);
bool toYesNo(const QVariant& v, schema::Kind kind);
QVariant fromText(const QString& text, schema::Kind kind, const QString& field);
QVariant fromWhole(qint64 v, schema::Kind kind);
QVariant fromDecimal(double v, schema::Kind kind);
QVariant fromYesNo(bool v, schema::Kind kind);
} // namespace convert

// A handle on one field of a view's current row (the edit buffer while the row is edited).
class Field
{
public:
    Field(Dataset* dataset, int index) : m_ds(dataset), m_index(index) {}

    int index() const { return m_index; }
    QString fieldName() const;
    schema::Kind kind() const;

    bool isNull() const;
    QVariant value() const;
    void setValue(const QVariant& v);
    void clear();

    QString asString() const;
    void setAsString(const QString& text);
    qint64 asInteger() const;
    void setAsInteger(qint64 v);
    double asFloat() const;
    void setAsFloat(double v);
    bool asBoolean() const;
    void setAsBoolean(bool v);

private:
    Dataset* m_ds;
    int m_index;
};

} // namespace corvane
