#pragma once

// The delivered report templates, copied where a test works on them.

#include <QFile>
#include <QTest>

namespace corvane::test {

inline const QString templatesDir = QStringLiteral(CORVANE_TEMPLATES_DIR);

// Copies the delivered template `name` to `to`, writable by the test.
inline void copyTemplate(const QString& name, const QString& to)
{
    QFile::remove(to);
    QVERIFY(QFile::copy(templatesDir + QLatin1Char('/') + name, to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace corvane::test
