/*
 * Recognises a PostgreSQL connection string, parses it with libpq's PQconninfoParse and rebuilds
 * it in keyword form with each value quoted. The constructor keeps the given keywords and their
 * unescaped values side by side in m_names and m_values. value, user, host, database and display
 * read from those lists, and keywordsWith rebuilds the string with defaults and extra server
 * options.
 */
#include "data/ServerAddress.h"

#include "data/DataError.h"

#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

namespace corvane {

bool ServerAddress::isServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive))
        return true;
    // Keyword form: words "name=value" with a keyword libpq knows; a file name that happens to
    // hold "=" is not one unless it starts with such a keyword.
    static const char* const keywords[] = {
        "host=", "hostaddr=", "dbname=", "service=", "user=", "port="};
    // A keyword counts only at the start or after a space, so "host=db dbname=shop" is an address
    // while "a=b.mdb" is not.
    for (const char* k : keywords)
        if (t.startsWith(QLatin1String(k), Qt::CaseInsensitive) ||
            t.contains(QLatin1Char(' ') + QLatin1String(k), Qt::CaseInsensitive))
            return true;
    return false;
}

QString ServerAddress::withoutPassword(const QString& text)
{
    if (!isServerAddress(text)) return text;
    PQconninfoOption* options = PQconninfoParse(text.trimmed().toUtf8().constData(), nullptr);
    if (!options) return QString(); // malformed: nothing of it is shown
    bool password = false;
    QStringList parts;
    // libpq returns one entry per keyword it knows, ending at a null keyword. Keywords that were
    // not given have no value and are skipped.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        if (qstrcmp(o->keyword, "password") == 0) {
            password = true;
            continue;
        }
        QString v = QString::fromUtf8(o->val);
        // Backslashes are doubled before quotes are escaped; otherwise the backslash put before a
        // quote would be doubled too. O'Neil becomes 'O\'Neil'.
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts.append(QStringLiteral("%1='%2'").arg(QString::fromUtf8(o->keyword), v));
    }
    PQconninfoFree(options);
    // Without a password the text comes back unchanged. With one, the rebuilt keyword form is
    // returned without it.
    return password ? parts.join(QLatin1Char(' ')) : text;
}

ServerAddress::ServerAddress(const QString& text) : m_text(text.trimmed())
{
    char* error = nullptr;
    const QByteArray utf8 = m_text.toUtf8();
    PQconninfoOption* options = PQconninfoParse(utf8.constData(), &error);
    if (!options) {
        QString why = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        // PQfreemem releases the message libpq allocated; options is null here, so nothing else
        // needs freeing.
        PQfreemem(error);
        throw DataError(QStringLiteral("The database connection string is not valid: %1").arg(why));
    }
    bool password = false;
    QStringList parts;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const QString name = QString::fromUtf8(o->keyword);
        if (name == QLatin1String("password")) {
            password = true;
            continue;
        }
        QString v = QString::fromUtf8(o->val);
        m_names.append(name);
        m_values.append(v);
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts.append(QStringLiteral("%1='%2'").arg(name, v));
    }
    PQconninfoFree(options);
    // Checked only after PQconninfoFree, so the parsed list is released before the exception
    // leaves.
    if (password)
        throw DataError(QStringLiteral(
            "The database connection string holds a password. Corvane never keeps a password in "
            "its settings: remove it from the string and give it in the password file ~/.pgpass "
            "(or a service in pg_service.conf) of each station's user."));
    m_keywords = parts.join(QLatin1Char(' '));
}

namespace {
QString keywordPart(const QString& name, QString value)
{
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("%1='%2'").arg(name, value);
}
} // namespace

QString ServerAddress::keywordsWith(const QList<QPair<QString, QString>>& defaults,
                                    const QString& options) const
{
    QStringList parts;
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i] != QLatin1String("options"))
            parts.append(keywordPart(m_names[i], m_values[i]));
    // A default is added only for a keyword the string does not give, so the string's own value
    // wins.
    for (const auto& [name, v] : defaults)
        if (!m_names.contains(name)) parts.append(keywordPart(name, v));
    const QString own = value("options");
    // The string's own options come first: options='-c a=1' with "-c b=2" gives options='-c a=1 -c
    // b=2'.
    const QString all = own.isEmpty() ? options : own + QLatin1Char(' ') + options;
    if (!all.trimmed().isEmpty())
        parts.append(keywordPart(QStringLiteral("options"), all.trimmed()));
    return parts.join(QLatin1Char(' '));
}

QString ServerAddress::value(const char* keyword) const
{
    const int i = m_names.indexOf(QLatin1String(keyword));
    return i < 0 ? QString() : m_values[i];
}

QString ServerAddress::user() const
{
    QString u = value("user");
    if (u.isEmpty()) u = qEnvironmentVariable("PGUSER");
    if (u.isEmpty())
        if (const passwd* pw = getpwuid(geteuid())) u = QString::fromLocal8Bit(pw->pw_name);
    return u;
}

QString ServerAddress::host() const
{
    QString h = value("host");
    if (h.isEmpty()) h = value("hostaddr");
    if (h.isEmpty()) h = qEnvironmentVariable("PGHOST");
    if (h.isEmpty()) h = QStringLiteral("localhost");
    const QString port = value("port");
    // Only a port given in the string is shown. host=db port=5433 gives "db:5433", and a string
    // with neither gives "localhost".
    return port.isEmpty() ? h : h + QLatin1Char(':') + port;
}

QString ServerAddress::database() const
{
    QString d = value("dbname");
    // A service name stands in for the database when no dbname is given.
    if (d.isEmpty()) d = value("service");
    return d;
}

QString ServerAddress::display() const
{
    QString out = user() + QLatin1Char('@') + host();
    if (!database().isEmpty()) out += QLatin1Char('/') + database();
    return out;
}

} // namespace corvane
