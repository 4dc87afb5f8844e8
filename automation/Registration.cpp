#include "automation/Registration.h"

#include "automation/AutomationInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace corvane::automation {

StartMode startModeFrom(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a.size() < 2 || (a[0] != QLatin1Char('/') && a[0] != QLatin1Char('-'))) continue;
        const QStringView name = QStringView(a).mid(1);
        if (name.compare(u"REGSERVER", Qt::CaseInsensitive) == 0) return StartMode::RegServer;
        if (name.compare(u"UNREGSERVER", Qt::CaseInsensitive) == 0) return StartMode::UnregServer;
        if (name.compare(u"AUTOMATION", Qt::CaseInsensitive) == 0 ||
            name.compare(u"EMBEDDING", Qt::CaseInsensitive) == 0)
            return StartMode::Automation;
    }
    return StartMode::Normal;
}

namespace {

// One word of the activation file's Exec line, which the bus splits like a shell does: single
// quotes keep everything but a single quote, which is closed, escaped and reopened.
QString quoted(const QString& word)
{
    QString text = word;
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A line break or other control character would end the Exec line early.
bool fitsOneLine(const QString& text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

// Writes `text` to `path` unless it holds it already; the folder is made when missing.
bool writeFile(const QString& path, const QString& text, QString* error)
{
    const QByteArray bytes = text.toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes) return true;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error) *error = QStringLiteral("Cannot make the folder of %1").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

Registration::Registration(const QString& dataFolder) : m_dataFolder(dataFolder)
{
    if (m_dataFolder.isEmpty())
        m_dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString Registration::serviceFile() const
{
    return m_dataFolder + QStringLiteral("/dbus-1/services/") + AutomationInterface::ServiceName +
           QStringLiteral(".service");
}

QString Registration::interfaceFile() const
{
    return m_dataFolder + QStringLiteral("/dbus-1/interfaces/") +
           AutomationInterface::InterfaceName + QStringLiteral(".xml");
}

QString Registration::serviceText(const QString& program, const QString& workingFolder)
{
    // The bus starts services in a folder of its own; `env -C` puts the program where its
    // databases are.
    QString exec;
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    if (!env.isEmpty() && !workingFolder.isEmpty())
        exec = quoted(env) + QStringLiteral(" -C ") + quoted(workingFolder) + QLatin1Char(' ');
    exec += quoted(program) + QStringLiteral(" -AUTOMATION");
    // The file itself reads a backslash as the start of an escape.
    exec.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("# The automation server of %1 (%2), started by the session bus "
                          "for a client.\n"
                          "[D-BUS Service]\n"
                          "Name=%3\n"
                          "Exec=%4\n")
        .arg(AutomationInterface::LibraryName, AutomationInterface::CLASS_corvanex,
             AutomationInterface::ServiceName, exec);
}

bool Registration::install(const QString& program, const QString& workingFolder, QString* error)
{
    if (m_dataFolder.isEmpty()) {
        if (error) *error = QStringLiteral("There is no data folder for the registration.");
        return false;
    }
    if (!fitsOneLine(program) || !fitsOneLine(workingFolder)) {
        if (error) *error = QStringLiteral("The program's path holds a line break.");
        return false;
    }
    return writeFile(interfaceFile(), AutomationInterface::typeLibraryXml(), error) &&
           writeFile(serviceFile(), serviceText(program, workingFolder), error);
}

bool Registration::remove(QString* error)
{
    bool removed = true;
    for (const QString& path : {serviceFile(), interfaceFile()}) {
        QFile file(path);
        if (file.exists() && !file.remove()) {
            if (error)
                *error = QStringLiteral("Cannot remove %1: %2").arg(path, file.errorString());
            removed = false;
        }
    }
    return removed;
}

} // namespace corvane::automation
