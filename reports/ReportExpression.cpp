/*
 * Parses a template expression into a tree of nodes and works it out against a Context that
 * supplies field values, page numbers and the current moment. A recursive-descent Parser reads
 * three precedence levels (& lowest, then + and -, then * and /), unary minus and primaries, and
 * keeps operands of one level in a flat Chain. Expression::parse keeps the root and a list of the
 * sum and count calls it holds; the caller resets them, calls accumulate for each row, and
 * evaluate then reads the running totals. Parse faults are thrown as QString and caught in parse,
 * while evaluation faults throw EvaluationError whenever a made value would exceed MaxValueLength.
 */
#include "reports/ReportExpression.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace corvane::report {

namespace {

// Whole numbers below 1e15 print through qint64 without decimals, e.g. 3.0 gives "3"; others use
// 12 significant digits, so 0.1 + 0.2 prints "0.3". The 1e15 bound keeps the cast within qint64.
QString numberText(double n)
{
    if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 1e15)
        return QString::number(qint64(n));
    return QString::number(n, 'g', 12);
}

[[noreturn]] void valueTooLong()
{
    throw EvaluationError{QStringLiteral("a value grows beyond %1 characters").arg(MaxValueLength)};
}

QString checked(QString text)
{
    if (text.size() > MaxValueLength) valueTooLong();
    return text;
}

// The summed length is checked before concatenating, so an oversized result is never built.
QString joined(const QString& a, const QString& b)
{
    if (a.size() + b.size() > MaxValueLength) valueTooLong();
    return a + b;
}

// Letters changed piece by piece: the library's conversion of a whole text slows down with its
// length when letters change their length ('ß' becomes "SS").
QString changeCase(const QString& text, bool upper)
{
    constexpr qsizetype Piece = 1024;
    // Converting can make the text longer than its source, so even a short text goes through
    // checked.
    if (text.size() <= Piece) return checked(upper ? text.toUpper() : text.toLower());
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = std::min(Piece, text.size() - at);
        // A piece that would end on a high surrogate is shortened by one, so the pair stays
        // together in the next piece; e.g. a pair at 1023 and 1024 gives a first piece of 1023.
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) --n;
        const QString piece = text.mid(at, n);
        out += upper ? piece.toUpper() : piece.toLower();
        // Checked after every piece, since a piece may grow as it is converted.
        if (out.size() > MaxValueLength) valueTooLong();
        at += n;
    }
    return out;
}

} // namespace

QString formatDate(const QDate& date, const QString& format)
{
    // The length is checked before toString; a 201-character format throws with both counts in the
    // message.
    if (format.size() > MaxDateFormatLength)
        throw EvaluationError{QStringLiteral("the date format holds %1 characters; a date format "
                                             "holds at most %2")
                                  .arg(format.size())
                                  .arg(MaxDateFormatLength)};
    return date.toString(format);
}

Value Value::ofText(const QString& t)
{
    // A text value carries number 0, which the arithmetic in apply relies on for empty operands.
    return Value{t, false, 0};
}

Value Value::ofNumber(double n)
{
    return Value{numberText(n), true, n};
}

Value readNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return Value::ofText(text);
    bool ok = false;
    double n = t.toDouble(&ok);
    if (!ok && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) {
        QString dotted = t;
        dotted.replace(QLatin1Char(','), QLatin1Char('.'));
        n = dotted.toDouble(&ok);
    }
    if (!ok || !std::isfinite(n)) return Value::ofText(text);
    // The field's own untrimmed text is kept, so " 007 " prints as written while counting as 7.
    return Value{text, true, n};
}

// ---- the tree ----

class Node
{
public:
    virtual ~Node() = default;
    virtual Value eval(const Context& c) const = 0;
    // Adds the fields this subtree reads and its aggregate nodes; leaves that read no field add
    // nothing.
    virtual void collect(std::vector<FieldRef>& /*fields*/, std::vector<Node*>& /*aggregates*/) {}
    // Aggregates only.
    virtual void accumulate(const Context&) {}
    virtual void reset() {}
};

namespace {

using NodePtr = std::unique_ptr<Node>;

class Literal : public Node
{
public:
    explicit Literal(Value v) : m_value(std::move(v)) {}
    Value eval(const Context&) const override { return m_value; }

private:
    Value m_value;
};

class FieldNode : public Node
{
public:
    explicit FieldNode(FieldRef ref) : m_ref(std::move(ref)) {}
    Value eval(const Context& c) const override
    {
        // The field's text is bounded before it is read as a number.
        return readNumber(checked(c.field(m_ref.dataset, m_ref.name)));
    }
    void collect(std::vector<FieldRef>& fields, std::vector<Node*>&) override
    {
        // Duplicates are kept: a field read twice is listed twice.
        fields.push_back(m_ref);
    }

private:
    FieldRef m_ref;
};

// One operator applied to two values.
Value apply(QChar op, const Value& a, const Value& b)
{
    if (op == QLatin1Char('&')) return Value::ofText(joined(a.text, b.text));
    // "A" + 1 gives "A1"; an empty side is not a number either, so '' + 3 gives the text "3".
    if (op == QLatin1Char('+') && (!a.isNumber || !b.isNumber))
        return Value::ofText(joined(a.text, b.text));
    // Arithmetic on an empty value counts it as 0; on other text it gives an empty result.
    const bool aOk = a.isNumber || a.text.trimmed().isEmpty();
    const bool bOk = b.isNumber || b.text.trimmed().isEmpty();
    // Only - * / reach here with an empty side, which counts as its stored 0: '' - 2 gives -2; 'x'
    // - 2 gives empty text.
    if (!aOk || !bOk) return Value::ofText(QString());
    switch (op.unicode()) {
    case '+':
        return Value::ofNumber(a.number + b.number);
    case '-':
        return Value::ofNumber(a.number - b.number);
    case '*':
        return Value::ofNumber(a.number * b.number);
    default:
        // Only '/' reaches the default; 5 / 0 gives empty text rather than infinity.
        if (b.number == 0) return Value::ofText(QString());
        return Value::ofNumber(a.number / b.number);
    }
}

// Operands joined by operators of one precedence, worked out from left to right. Held as a row,
// not as a tree, so that a long sum takes no deeper calls than a short one.
class Chain : public Node
{
public:
    explicit Chain(NodePtr first) : m_first(std::move(first)) {}
    void add(QChar op, NodePtr operand) { m_rest.emplace_back(op, std::move(operand)); }
    bool single() const { return m_rest.empty(); }
    NodePtr takeFirst() { return std::move(m_first); }

    Value eval(const Context& c) const override
    {
        // Left to right: 10 - 3 - 2 gives 5, not 9.
        Value value = m_first->eval(c);
        for (const auto& [op, operand] : m_rest)
            value = apply(op, value, operand->eval(c));
        return value;
    }
    void collect(std::vector<FieldRef>& f, std::vector<Node*>& a) override
    {
        m_first->collect(f, a);
        for (auto& entry : m_rest)
            entry.second->collect(f, a);
    }

private:
    NodePtr m_first;
    std::vector<std::pair<QChar, NodePtr>> m_rest;
};

class Negate : public Node
{
public:
    explicit Negate(NodePtr x) : m_x(std::move(x)) {}
    Value eval(const Context& c) const override
    {
        const Value v = m_x->eval(c);
        // A text operand gives empty text: -'x' is "".
        return v.isNumber ? Value::ofNumber(-v.number) : Value::ofText(QString());
    }
    void collect(std::vector<FieldRef>& f, std::vector<Node*>& a) override { m_x->collect(f, a); }

private:
    NodePtr m_x;
};

enum class Fn {
    Sum,
    Count,
    Page,
    Pages,
    Date,
    Time,
    Format,
    Upper,
    Lower,
    Trim,
    IfEmpty,
    Label,
    Join
};

struct FnInfo
{
    const char* name;
    Fn fn;
    int minArgs, maxArgs;
};
// Names match in any letter case; the parser enforces these argument counts, so eval indexes
// m_args without checking. join takes a separator and up to 29 values.
constexpr FnInfo functions[] = {
    {"sum", Fn::Sum, 1, 1},       {"count", Fn::Count, 0, 0},     {"page", Fn::Page, 0, 0},
    {"pages", Fn::Pages, 0, 0},   {"date", Fn::Date, 0, 1},       {"time", Fn::Time, 0, 0},
    {"format", Fn::Format, 2, 2}, {"upper", Fn::Upper, 1, 1},     {"lower", Fn::Lower, 1, 1},
    {"trim", Fn::Trim, 1, 1},     {"ifempty", Fn::IfEmpty, 2, 2}, {"label", Fn::Label, 2, 2},
    {"join", Fn::Join, 2, 30},
};

class Call : public Node
{
public:
    Call(Fn fn, std::vector<NodePtr> args) : m_fn(fn), m_args(std::move(args)) {}

    Value eval(const Context& c) const override
    {
        switch (m_fn) {
        case Fn::Sum:
            // Nothing to add up is nothing, not 0: a requirement never worked out prints blank.
            return m_numbers ? Value::ofNumber(m_sum) : Value::ofText(QString());
        case Fn::Count:
            // Counts every accumulated row, whatever the rows hold.
            return Value::ofNumber(double(m_count));
        case Fn::Page:
            return Value::ofNumber(c.page());
        case Fn::Pages:
            return Value::ofNumber(c.pages());
        case Fn::Date: {
            const QDate d = c.now().date();
            if (m_args.empty()) return Value::ofText(QLocale().toString(d, QLocale::ShortFormat));
            return Value::ofText(formatDate(d, m_args[0]->eval(c).text));
        }
        case Fn::Time:
            return Value::ofText(QLocale().toString(c.now().time(), QLocale::ShortFormat));
        case Fn::Format: {
            const Value v = m_args[0]->eval(c);
            const Value d = m_args[1]->eval(c);
            if (!v.isNumber) return v;
            // Decimals are clamped to 0–10: format(3.14159, 2) gives "3.14", a non-number count
            // gives 0 decimals. The result stays a number for further arithmetic.
            const int decimals = d.isNumber ? std::clamp(int(d.number), 0, 10) : 0;
            return Value{QString::number(v.number, 'f', decimals), true, v.number};
        }
        case Fn::Upper:
            return Value::ofText(changeCase(m_args[0]->eval(c).text, true));
        case Fn::Lower:
            return Value::ofText(changeCase(m_args[0]->eval(c).text, false));
        case Fn::Trim:
            return Value::ofText(m_args[0]->eval(c).text.trimmed());
        case Fn::IfEmpty: {
            const Value v = m_args[0]->eval(c);
            // The fallback is evaluated only when the first value is blank; otherwise the first
            // comes back untrimmed.
            return v.text.trimmed().isEmpty() ? m_args[1]->eval(c) : v;
        }
        case Fn::Label: {
            const Value v = m_args[1]->eval(c);
            // The prefix is evaluated only for a non-blank value: label('Nr. ', '') gives "".
            if (v.text.trimmed().isEmpty()) return Value::ofText(QString());
            return Value::ofText(joined(m_args[0]->eval(c).text, v.text));
        }
        case Fn::Join: {
            const QString separator = m_args[0]->eval(c).text;
            QStringList parts;
            qsizetype length = 0;
            for (size_t i = 1; i < m_args.size(); ++i) {
                const QString t = m_args[i]->eval(c).text.trimmed();
                if (t.isEmpty()) continue;
                // The separator counts only from the second part on; the total is checked before
                // appending, so join never builds an oversized text. join(', ', 'a', '', ' b')
                // gives "a, b".
                length += t.size() + (parts.isEmpty() ? 0 : separator.size());
                if (length > MaxValueLength) valueTooLong();
                parts.append(t);
            }
            return Value::ofText(parts.join(separator));
        }
        }
        return {};
    }

    void collect(std::vector<FieldRef>& f, std::vector<Node*>& a) override
    {
        // The call lists itself before the aggregates in its arguments, and accumulate runs in
        // this listed order.
        if (m_fn == Fn::Sum || m_fn == Fn::Count) a.push_back(this);
        for (auto& arg : m_args)
            arg->collect(f, a);
    }

    // Count rises for every row; sum adds only values that read as numbers, so rows "2", "x",
    // "3,5" give 5.5.
    void accumulate(const Context& c) override
    {
        ++m_count;
        if (m_fn == Fn::Sum) {
            const Value v = m_args[0]->eval(c);
            if (v.isNumber) {
                m_sum += v.number;
                m_numbers = true;
            }
        }
    }
    void reset() override
    {
        m_sum = 0;
        m_count = 0;
        m_numbers = false;
    }

private:
    Fn m_fn;
    std::vector<NodePtr> m_args;
    double m_sum = 0;
    qint64 m_count = 0;
    bool m_numbers = false; // a row held a number for sum
};

// ---- the parser ----

class Parser
{
public:
    // Holds a reference to the source, which must outlive the parser; parse uses it within one
    // statement.
    explicit Parser(const QString& s) : m_s(s) {}

    NodePtr parseAll()
    {
        NodePtr n = concat();
        skip();
        // Leftover text after a full expression is a fault; the message quotes up to ten
        // characters of it.
        if (m_i < m_s.size()) fail(QStringLiteral("unexpected \"%1\"").arg(m_s.mid(m_i, 10)));
        // Reading is quick at any length; working a long one out for every row is not.
        if (m_s.size() > MaxExpressionLength)
            throw QStringLiteral("the expression holds %1 characters; an expression holds at "
                                 "most %2")
                .arg(m_s.size())
                .arg(MaxExpressionLength);
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what)
    {
        // Positions in messages count from 1.
        throw QStringLiteral("%1 at position %2 of %3").arg(what).arg(m_i + 1).arg(around());
    }
    // The expression as a message quotes it: whole when short, else the part around the fault.
    QString around() const
    {
        constexpr int Room = 30;
        // Sources up to 90 characters are quoted whole; longer ones show 30 characters either side
        // of the fault, with an ellipsis where text is cut.
        if (m_s.size() <= 3 * Room) return QLatin1Char('"') + m_s + QLatin1Char('"');
        const qsizetype from = std::max<qsizetype>(0, m_i - Room);
        const qsizetype to = std::min<qsizetype>(m_s.size(), m_i + Room);
        return QStringLiteral("\"%1%2%3\"")
            .arg(from > 0 ? QStringLiteral("…") : QString(), m_s.mid(from, to - from),
                 to < m_s.size() ? QStringLiteral("…") : QString());
    }

    // One level deeper: parentheses, a function's values or a minus sign. Each level is a call
    // of the parser and of the evaluation, so the depth is bounded.
    class Nesting
    {
    public:
        // Counts levels on the parser for its lifetime; the destructor undoes the count even when
        // a fault unwinds through it, and the 101st level throws.
        explicit Nesting(Parser& parser) : m_parser(parser)
        {
            if (++m_parser.m_depth > MaxNesting)
                throw QStringLiteral("the expression nests deeper than %1 levels (parentheses, "
                                     "functions and minus signs inside each other)")
                    .arg(MaxNesting);
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_parser;
    };

    void skip()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }
    // Whitespace is skipped even when the character does not match.
    bool take(QChar ch)
    {
        skip();
        if (m_i < m_s.size() && m_s[m_i] == ch) {
            ++m_i;
            return true;
        }
        return false;
    }
    void expect(QChar ch)
    {
        if (!take(ch)) fail(QStringLiteral("\"%1\" expected").arg(ch));
    }

    // A row of operands joined by the operators `ops`, each operand read by `operand`.
    template <typename Operand> NodePtr chain(std::initializer_list<char> ops, Operand operand)
    {
        // Each operand is read through a member-function pointer, giving the next higher
        // precedence level; the first operator in `ops` that matches wins.
        auto row = std::make_unique<Chain>((this->*operand)());
        for (;;) {
            bool found = false;
            for (char op : ops) {
                if (take(QLatin1Char(op))) {
                    row->add(QLatin1Char(op), (this->*operand)());
                    found = true;
                    break;
                }
            }
            if (!found) break;
        }
        // A lone operand is returned unwrapped, so no Chain holds a single node.
        if (row->single()) return row->takeFirst();
        return row;
    }

    NodePtr concat() { return chain({'&'}, &Parser::additive); }
    NodePtr additive() { return chain({'+', '-'}, &Parser::term); }
    NodePtr term() { return chain({'*', '/'}, &Parser::unary); }
    NodePtr unary()
    {
        // Minus recurses into unary, so "--3" gives 3 and every minus counts as a nesting level.
        if (take(QLatin1Char('-'))) {
            Nesting deeper(*this);
            return std::make_unique<Negate>(unary());
        }
        return primary();
    }
    static bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool identPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
    QString identifier()
    {
        const int start = m_i;
        while (m_i < m_s.size() && identPart(m_s[m_i]))
            ++m_i;
        return m_s.mid(start, m_i - start);
    }

    NodePtr primary()
    {
        skip();
        if (m_i >= m_s.size()) fail(QStringLiteral("a value expected"));
        // The character is read before take can move past it.
        const QChar c = m_s[m_i];
        if (take(QLatin1Char('('))) {
            Nesting deeper(*this);
            NodePtr n = concat();
            expect(QLatin1Char(')'));
            return n;
        }
        // Either quote kind opens a text and only the same kind closes it; 'it''s' reads as it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++m_i;
            QString text;
            for (;;) {
                if (m_i >= m_s.size()) fail(QStringLiteral("the text is not closed"));
                if (m_s[m_i] == c) {
                    // A doubled quote stands for itself.
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == c) {
                        text += c;
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                text += m_s[m_i++];
            }
            return std::make_unique<Literal>(Value::ofText(text));
        }
        // Digits and points are read as one run: ".5" gives 0.5, "1.2.3" fails as not a number.
        // Signs come from unary minus.
        if (c.isDigit() || c == QLatin1Char('.')) {
            const int start = m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == QLatin1Char('.')))
                ++m_i;
            bool ok = false;
            const double n = m_s.mid(start, m_i - start).toDouble(&ok);
            if (!ok) fail(QStringLiteral("not a number"));
            return std::make_unique<Literal>(Value::ofNumber(n));
        }
        if (!identStart(c)) fail(QStringLiteral("unexpected \"%1\"").arg(c));
        const QString name = identifier();
        // Whitespace may stand between a name and its parenthesis, as take skips it.
        if (take(QLatin1Char('('))) {
            const FnInfo* info = nullptr;
            for (const FnInfo& f : functions)
                if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) info = &f;
            // An unknown name fails before its arguments are read.
            if (!info) fail(QStringLiteral("unknown function \"%1\"").arg(shortName(name)));
            Nesting deeper(*this);
            std::vector<NodePtr> args;
            // Empty parentheses give no arguments.
            if (!take(QLatin1Char(')'))) {
                do {
                    args.push_back(concat());
                } while (take(QLatin1Char(',')));
                expect(QLatin1Char(')'));
            }
            // join('-') fails with "join() takes 2 or 30 value(s)".
            if (int(args.size()) < info->minArgs || int(args.size()) > info->maxArgs)
                fail(QStringLiteral("%1() takes %2 value(s)")
                         .arg(QLatin1String(info->name))
                         .arg(info->minArgs == info->maxArgs ? QString::number(info->minArgs)
                                                             : QStringLiteral("%1 or %2")
                                                                   .arg(info->minArgs)
                                                                   .arg(info->maxArgs)));
            return std::make_unique<Call>(info->fn, std::move(args));
        }
        // The point must follow the name directly: Table1.P_PART reads dataset Table1 and field
        // P_PART.
        if (m_i < m_s.size() && m_s[m_i] == QLatin1Char('.')) {
            ++m_i;
            if (m_i >= m_s.size() || !identStart(m_s[m_i]))
                fail(QStringLiteral("a field name expected"));
            return std::make_unique<FieldNode>(FieldRef{name, identifier()});
        }
        // A plain name has an empty dataset, read from the section's own.
        return std::make_unique<FieldNode>(FieldRef{QString(), name});
    }

    static QString shortName(const QString& name)
    {
        // Names over 40 characters are cut in messages.
        return name.size() > 40 ? name.left(40) + QStringLiteral("…") : name;
    }

    const QString& m_s;
    int m_i = 0;
    int m_depth = 0;
};

} // namespace

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

// Only QString faults are caught; on one the root and aggregate list are cleared, leaving the
// expression empty. error may be null. The field list gathered here is discarded.
Expression Expression::parse(const QString& source, QString* error)
{
    Expression e;
    try {
        e.m_root = Parser(source).parseAll();
        std::vector<FieldRef> fields;
        e.m_root->collect(fields, e.m_aggregates);
    } catch (const QString& message) {
        e.m_root.reset();
        e.m_aggregates.clear();
        if (error) *error = message;
    }
    return e;
}

Value Expression::evaluate(const Context& context) const
{
    // An empty expression gives a default Value: empty text, not a number.
    return m_root ? m_root->eval(context) : Value{};
}

std::vector<FieldRef> Expression::fields() const
{
    // Gathered afresh from the tree on every call.
    std::vector<FieldRef> fields;
    std::vector<Node*> aggregates;
    if (m_root) m_root->collect(fields, aggregates);
    return fields;
}

bool Expression::hasAggregates() const
{
    return !m_aggregates.empty();
}

void Expression::accumulate(const Context& context)
{
    // An EvaluationError from a sum's argument passes out of here to the caller.
    for (Node* n : m_aggregates)
        n->accumulate(context);
}

void Expression::resetAggregates()
{
    for (Node* n : m_aggregates)
        n->reset();
}

} // namespace corvane::report
