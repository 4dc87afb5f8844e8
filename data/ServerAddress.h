#pragma once

#include <QPair>
#include <QString>
#include <QStringList>

namespace corvane {

// A PostgreSQL connection string, as `DatabaseFile` in corvane.ini may hold one in place of a
// file name: a URI ("postgresql://user@host:5432/shop") or keywords ("host=server dbname=shop").
// A password is never kept in corvane.ini nor shown: a string that holds one is refused, and the
// password is given through libpq's password file (~/.pgpass) or service file (pg_service.conf).
class ServerAddress
{
public:
    // Whether `text` is a connection string rather than a file name.
    static bool isServerAddress(const QString& text);

    // The string as it may be shown: a password in it is left out (the keyword form is given
    // then). Text that is no connection string comes back as it is.
    static QString withoutPassword(const QString& text);

    // Parses a connection string; throws DataError for one that is malformed or holds a password.
    explicit ServerAddress(const QString& text);

    // The keywords, values quoted, password-free: what libpq and the Qt driver are given.
    const QString& keywords() const { return m_keywords; }
    // For messages: "user@host:port/dbname" of the parts given, the rest as libpq will fill in.
    QString display() const;
    QString user() const; // as given, else PGUSER, else the login name
    QString host() const; // as given, else PGHOST, else the local socket
    QString database() const;
    const QString& text() const { return m_text; }
    // A keyword's value as given; empty when it is not given.
    QString value(const char* keyword) const;

    // The keywords with `defaults` added where the string does not give them, and `options`
    // (server settings, "-c name=value ...") put after the string's own options.
    QString keywordsWith(const QList<QPair<QString, QString>>& defaults,
                         const QString& options) const;

private:
    QString m_text;
    QString m_keywords;
    QStringList m_names, m_values;
};

} // namespace corvane
