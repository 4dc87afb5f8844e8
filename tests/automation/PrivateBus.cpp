/*
 * Runs a dbus-daemon of the test's own. `start` writes a bus configuration into the given folder
 * and launches the daemon on it. The daemon gets the caller's environment plus the bus address and
 * the extra variables, and `start` waits until the daemon prints its address. The destructor stops
 * the daemon.
 */
#include "PrivateBus.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace corvane::test {

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // The daemon is asked to end first and killed after 5 s if it has not. The second wait
        // reaps the process before the QProcess goes away.
        if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

bool PrivateBus::start(const QString& folder, const QString& serviceFolder,
                       const QStringList& extraEnvironment, QString* error)
{
    // `error` must not be null, since each failure writes through it.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        *error = QStringLiteral("dbus-daemon is not installed");
        return false;
    }
    const QString socket = folder + QStringLiteral("/bus");
    m_address = QStringLiteral("unix:path=") + socket;
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + config;
        return false;
    }
    // The paths are HTML-escaped so that characters such as & or < keep the XML valid. The policy
    // lets any client own any name and send to any destination.
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\"\n \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig>\n"
                   "  <type>session</type>\n"
                   "  <listen>%1</listen>\n"
                   "  <servicedir>%2</servicedir>\n"
                   "  <policy context=\"default\">\n"
                   "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                   "    <allow eavesdrop=\"true\"/>\n"
                   "    <allow own=\"*\"/>\n"
                   "  </policy>\n"
                   "</busconfig>\n")
                   .arg(m_address.toHtmlEscaped(), serviceFolder.toHtmlEscaped())
                   .toUtf8());
    file.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Programs the daemon activates inherit this environment, so they reach this bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    for (const QString& entry : extraEnvironment) {
        // The split is at the first '=', so a value may itself contain '='.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    m_daemon.setProcessEnvironment(env);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // --nofork keeps the daemon as this child, so terminate and kill reach it. --print-address=1
    // writes the address to standard output once the daemon listens.
    m_daemon.start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    // The first output on standard output, the printed address, marks the daemon as ready.
    // Standard error goes straight to the test's own.
    if (!m_daemon.waitForStarted(10000) || !m_daemon.waitForReadyRead(10000)) {
        *error = QStringLiteral("dbus-daemon did not start: ") + m_daemon.errorString();
        return false;
    }
    return true;
}

} // namespace corvane::test
