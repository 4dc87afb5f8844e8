#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace corvane::report {

// The small expression language of templates: no statements, no scripts, nothing that reaches
// files or the database beyond the fields of the offered datasets.
//
//   literals      12   3.5   'text'   "text"
//   fields        T_DESCRIPT   Table1.P_PART_NUMBER   (names in any letter case)
//   operators     + - * /  (numbers; + joins texts when either side is not a number)
//                 &        (always joins texts)    ( )
//   functions     sum(x) count() page() pages() date() date('dd.MM.yyyy') time()
//                 format(x, decimals) upper(x) lower(x) trim(x) ifempty(x, otherwise)
//                 label(prefix, x)      prefix and x, or nothing when x is empty
//                 join(separator, x, y, ...)  the values that are not empty, joined
//
// Field values are texts; a text that reads as a number (a point or a comma for decimals) counts
// as that number in arithmetic. sum and count add up the rows of the group a footer closes, or of
// the whole section in a section footer or the summary; sum is empty while no row held a number.
//
// The work of one expression is bounded, so that a hostile template ends with a message instead
// of a crash or a hang: its length, how deep it nests, the length of every value it makes and of
// a date format. Evaluating throws EvaluationError when a value would grow beyond its bound.

constexpr int MaxExpressionLength = 10000; // characters of an expression
constexpr int MaxNesting = 100; // parentheses, function calls and minus signs in each other
constexpr qsizetype MaxValueLength = 1000000; // characters of any value made while evaluating
constexpr int MaxDateFormatLength = 200;      // characters of a date format

struct EvaluationError
{
    QString message;
};

struct Value
{
    QString text;
    bool isNumber = false;
    double number = 0;

    static Value ofText(const QString& t);
    static Value ofNumber(double n);
};

// What an expression reads while it is evaluated.
class Context
{
public:
    virtual ~Context() = default;
    // The value of a field of the current row; `dataset` empty: the section's own dataset.
    virtual QString field(const QString& dataset, const QString& name) const = 0;
    virtual int page() const = 0;
    virtual int pages() const = 0;
    virtual QDateTime now() const = 0;
};

struct FieldRef
{
    QString dataset; // empty: the section's
    QString name;
};

class Node;

class Expression
{
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses `source`; on a fault `error` says what and where, and the expression is empty.
    static Expression parse(const QString& source, QString* error);

    bool isEmpty() const { return !m_root; }
    // Throws EvaluationError.
    Value evaluate(const Context& context) const;
    QString text(const Context& context) const { return evaluate(context).text; }

    // The fields the expression reads (for checking a template against its datasets).
    std::vector<FieldRef> fields() const;
    // Does it add up rows (sum, count)?
    bool hasAggregates() const;
    // Aggregates: add the current row, or start again. Throws EvaluationError.
    void accumulate(const Context& context);
    void resetAggregates();

private:
    std::unique_ptr<Node> m_root;
    std::vector<Node*> m_aggregates;
};

// A field's text formatted as the number it holds, or the text unchanged.
Value readNumber(const QString& text);

// A date as `format` writes it; throws EvaluationError for a format longer than
// MaxDateFormatLength.
QString formatDate(const QDate& date, const QString& format);

} // namespace corvane::report
