#pragma once

// automation/: the automation server on the session bus: the interface description, the
// objects clients create, and the registration for the bus's service activation. It uses Qt
// DBus only; the commands it runs come through AutomationHost, which the main window
// implements.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace corvane::automation {

class ServiceObject;
class AutomationHost;
class AutomationObject;

// The automation server on the session bus, which is the user's own: service
// "Corvane.corvanex", a factory at /Corvane/corvanex whose CreateInstance makes a new object
// for each call (one running program serves every client), and the objects below it.
//
// The bus counts no references, so an object lives from its creation until the client that
// created it calls its Release or leaves the bus, whichever comes first; only that client may
// release it. When the last object is gone, lastObjectReleased() is emitted: a program started
// by the bus ends then. A call still running (DeleteProgram waits for the user) keeps its object
// alive and the signal back until it has returned.
class AutomationServer : public QObject
{
    Q_OBJECT
public:
    explicit AutomationServer(QObject* parent = nullptr);
    ~AutomationServer() override;

    // Offers the objects on `bus`, then asks for the service name. False when the bus is not
    // there or another program holds the name; nothing is offered then.
    bool start(const QDBusConnection& bus = QDBusConnection::sessionBus());
    bool isServing() const { return m_serving; }

    // The program whose Delete Tool List DeleteProgram runs (its main window); none while the
    // program starts. The host outlives the server or is taken back first.
    void setHost(AutomationHost* host) { m_host = host; }
    AutomationHost* host() const { return m_host; }

    // The objects alive now.
    int objectCount() const { return int(m_objects.size()); }

signals:
    void lastObjectReleased();

private:
    friend class ServiceObject;

    QString createObject(const QString& owner);
    std::shared_ptr<AutomationObject> object(int number) const;
    // Gives up one object, or every object of a client that left the bus.
    void release(int number);
    void releaseOwner(const QString& owner);
    void callStarted() { ++m_runningCalls; }
    void callFinished();
    void checkLastRelease();
    void stop();

    QDBusConnection m_bus{QString()};
    std::unique_ptr<ServiceObject> m_service;
    QDBusServiceWatcher* m_watcher = nullptr;
    AutomationHost* m_host = nullptr;
    std::map<int, std::shared_ptr<AutomationObject>> m_objects;
    int m_nextNumber = 1;
    int m_runningCalls = 0;
    bool m_serving = false;
    bool m_releasePending = false; // the last object went while a call was running
};

} // namespace corvane::automation
