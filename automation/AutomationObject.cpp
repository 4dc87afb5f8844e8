#include "automation/AutomationObject.h"

#include "automation/AutomationHost.h"
#include "automation/AutomationServer.h"

#include <QDBusVariant>

namespace corvane::automation {

AutomationObject::AutomationObject(AutomationServer& server, int number, const QString& owner)
    : m_server(server), m_number(number), m_owner(owner)
{
}

QString AutomationObject::path() const
{
    return AutomationInterface::FactoryPath + QLatin1Char('/') + QString::number(m_number);
}

QDBusMessage AutomationObject::invoke(const AutomationInterface::Member& member,
                                      const QDBusMessage& call)
{
    if (member.name == u"DeleteProgram")
        return DeleteProgram(call.arguments().value(0).toInt(), call);
    // Every other member accepts its call and does nothing; a setter's value is dropped.
    if (member.result == AutomationInterface::Result::Variant)
        return call.createReply(QVariant::fromValue(QDBusVariant(QVariantList())));
    return call.createReply();
}

QDBusMessage AutomationObject::DeleteProgram(int /*ID: not used, the current tool list goes*/,
                                             const QDBusMessage& call)
{
    AutomationHost* host = m_server.host();
    if (!host)
        return call.createErrorReply(QDBusError::Failed,
                                     QStringLiteral("The main window is not open yet."));
    // The command asks on the program's screen; its failure has been shown there too.
    if (!host->deleteToolList())
        return call.createErrorReply(QDBusError::Failed,
                                     QStringLiteral("The tool list could not be deleted."));
    return call.createReply();
}

} // namespace corvane::automation
