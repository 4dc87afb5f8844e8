#include "automation/AutomationServer.h"

#include "automation/AutomationInterface.h"
#include "automation/AutomationObject.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

namespace corvane::automation {

namespace {

const QString IntrospectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");

const QString IntrospectableXml =
    QStringLiteral("  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
                   "    <method name=\"Introspect\">\n"
                   "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
                   "    </method>\n"
                   "  </interface>\n");

QString document(const QString& body)
{
    return QStringLiteral(
               "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n") +
           body + QStringLiteral("</node>\n");
}

bool inInterface(const QDBusMessage& message, const QString& interface)
{
    // A call may leave the interface out; the member's name then decides.
    return message.interface().isEmpty() || message.interface() == interface;
}

} // namespace

// Every path of the service, handled by one object: the factory at /Corvane/corvanex and the
// numbered objects below it. The interface description drives the answers.
class ServiceObject : public QDBusVirtualObject
{
public:
    explicit ServiceObject(AutomationServer& server) : m_server(server) {}

    QString introspect(const QString& path) const override
    {
        if (path == AutomationInterface::FactoryPath) return AutomationInterface::factoryXml();
        if (objectAt(path))
            return AutomationInterface::icorvanexXml() + AutomationInterface::unknownXml();
        return QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.type() != QDBusMessage::MethodCallMessage) return false;
        const QDBusMessage reply = answer(message);
        if (message.isReplyRequired()) connection.send(reply);
        return true;
    }

private:
    std::shared_ptr<AutomationObject> objectAt(const QString& path) const
    {
        const QString prefix = AutomationInterface::FactoryPath + QLatin1Char('/');
        if (!path.startsWith(prefix)) return nullptr;
        bool ok = false;
        const int number = path.mid(prefix.size()).toInt(&ok);
        if (!ok || path.mid(prefix.size()) != QString::number(number)) return nullptr;
        return m_server.object(number);
    }

    QDBusMessage answer(const QDBusMessage& message)
    {
        const QString& member = message.member();
        const bool introspection = message.interface() == IntrospectableInterface;
        if (introspection && member != QLatin1String("Introspect"))
            return message.createErrorReply(QDBusError::UnknownMethod, member);

        if (message.path() == AutomationInterface::FactoryPath) {
            if (introspection) {
                QString body = IntrospectableXml + AutomationInterface::factoryXml();
                for (const auto& [number, object] : m_server.m_objects)
                    body += QStringLiteral("  <node name=\"%1\"/>\n").arg(number);
                return message.createReply(document(body));
            }
            if (inInterface(message, AutomationInterface::FactoryInterface) &&
                member == QLatin1String("CreateInstance")) {
                if (!message.signature().isEmpty()) return wrongArguments(message, QString());
                return message.createReply(
                    QVariant::fromValue(QDBusObjectPath(m_server.createObject(message.service()))));
            }
            return unknown(message);
        }

        const std::shared_ptr<AutomationObject> object = objectAt(message.path());
        if (!object)
            return message.createErrorReply(
                QDBusError::UnknownObject,
                QStringLiteral("There is no object at %1; it may have been released.")
                    .arg(message.path()));
        if (introspection)
            return message.createReply(document(IntrospectableXml +
                                                AutomationInterface::icorvanexXml() +
                                                AutomationInterface::unknownXml()));

        if (message.interface() == AutomationInterface::UnknownInterface ||
            (message.interface().isEmpty() && member == QLatin1String("Release"))) {
            if (member != QLatin1String("Release")) return unknown(message);
            if (!message.signature().isEmpty()) return wrongArguments(message, QString());
            if (message.service() != object->owner())
                return message.createErrorReply(
                    QDBusError::AccessDenied,
                    QStringLiteral("Only the client that created %1 may release it.")
                        .arg(message.path()));
            m_server.release(object->number());
            return message.createReply();
        }

        const AutomationInterface::Member* m =
            inInterface(message, AutomationInterface::InterfaceName)
                ? AutomationInterface::findMember(member)
                : nullptr;
        if (!m) return unknown(message);
        if (message.signature() != m->inSignature())
            return wrongArguments(message, m->inSignature().toString());
        // The object stays alive while its call runs, even when it is released meanwhile.
        m_server.callStarted();
        const QDBusMessage reply = object->invoke(*m, message);
        m_server.callFinished();
        return reply;
    }

    static QDBusMessage unknown(const QDBusMessage& message)
    {
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("%1 has no member %2%3.")
                                            .arg(message.path(),
                                                 message.interface().isEmpty()
                                                     ? QString()
                                                     : message.interface() + QLatin1Char('.'),
                                                 message.member()));
    }

    static QDBusMessage wrongArguments(const QDBusMessage& message, const QString& expected)
    {
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("%1 takes (%2), not (%3).")
                                            .arg(message.member(), expected, message.signature()));
    }

    AutomationServer& m_server;
};

AutomationServer::AutomationServer(QObject* parent) : QObject(parent) {}

AutomationServer::~AutomationServer()
{
    stop();
}

bool AutomationServer::start(const QDBusConnection& bus)
{
    stop();
    if (!bus.isConnected() || !bus.interface()) return false;
    m_bus = bus;
    // The objects are there before the name, so that the call which started the program finds
    // them.
    m_service = std::make_unique<ServiceObject>(*this);
    if (!m_bus.registerVirtualObject(AutomationInterface::FactoryPath, m_service.get(),
                                     QDBusConnection::SubPath)) {
        m_service.reset();
        return false;
    }
    m_watcher = new QDBusServiceWatcher(this);
    m_watcher->setConnection(m_bus);
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &AutomationServer::releaseOwner);

    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(AutomationInterface::ServiceName,
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        stop();
        return false;
    }
    m_serving = true;
    return true;
}

void AutomationServer::stop()
{
    if (m_serving) m_bus.interface()->unregisterService(AutomationInterface::ServiceName);
    m_serving = false;
    if (m_service)
        m_bus.unregisterObject(AutomationInterface::FactoryPath, QDBusConnection::UnregisterTree);
    m_service.reset();
    delete m_watcher;
    m_watcher = nullptr;
    m_objects.clear();
}

QString AutomationServer::createObject(const QString& owner)
{
    const int number = m_nextNumber++;
    auto object = std::make_shared<AutomationObject>(*this, number, owner);
    bool watched = false;
    for (const auto& [n, o] : m_objects)
        if (o->owner() == owner) watched = true;
    m_objects.emplace(number, object);
    m_releasePending = false;
    if (!watched && !owner.isEmpty()) {
        m_watcher->addWatchedService(owner);
        // A client that left before the watch began is not reported; ask once.
        if (!m_bus.interface()->isServiceRegistered(owner).value()) releaseOwner(owner);
    }
    return object->path();
}

std::shared_ptr<AutomationObject> AutomationServer::object(int number) const
{
    const auto it = m_objects.find(number);
    return it == m_objects.end() ? nullptr : it->second;
}

void AutomationServer::release(int number)
{
    const auto it = m_objects.find(number);
    if (it == m_objects.end()) return;
    const QString owner = it->second->owner();
    m_objects.erase(it);
    bool ownerLeft = true;
    for (const auto& [n, o] : m_objects)
        if (o->owner() == owner) ownerLeft = false;
    if (ownerLeft && m_watcher) m_watcher->removeWatchedService(owner);
    checkLastRelease();
}

void AutomationServer::releaseOwner(const QString& owner)
{
    bool any = false;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (it->second->owner() == owner) {
            it = m_objects.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (m_watcher) m_watcher->removeWatchedService(owner);
    if (any) checkLastRelease();
}

void AutomationServer::callFinished()
{
    --m_runningCalls;
    if (m_runningCalls == 0 && m_releasePending) checkLastRelease();
}

void AutomationServer::checkLastRelease()
{
    if (!m_objects.empty()) return;
    if (m_runningCalls > 0) {
        m_releasePending = true;
        return;
    }
    m_releasePending = false;
    emit lastObjectReleased();
}

} // namespace corvane::automation
