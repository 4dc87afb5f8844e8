#pragma once

#include <QProcess>
#include <QString>

namespace corvane::test {

// A session bus of the test's own: a bus daemon listening in a temporary folder, which
// activates the services whose files lie in `serviceFolder`. Activated programs get the
// daemon's environment: the caller's, with the bus address and `extraEnvironment` added.
class PrivateBus
{
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False with a reason when the daemon cannot be started (not installed, failed).
    bool start(const QString& folder, const QString& serviceFolder,
               const QStringList& extraEnvironment, QString* error);
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace corvane::test
