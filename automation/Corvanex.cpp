#include "automation/Corvanex.h"

#include "automation/AutomationServer.h"
#include "main/CorvaneUnit1.h"

#include <QDBusVariant>

namespace corvane::automation {

Tcorvanex::Tcorvanex(AutomationServer& server, int number, const QString& owner)
    : m_server(server), m_number(number), m_owner(owner)
{
}

QString Tcorvanex::path() const
{
    return Corvane_TLB::FactoryPath + QLatin1Char('/') + QString::number(m_number);
}

QDBusMessage Tcorvanex::invoke(const Corvane_TLB::Member& member, const QDBusMessage& call)
{
    if (member.name == u"DeleteProgram")
        return DeleteProgram(call.arguments().value(0).toInt(), call);
    // Every other member accepts its call and does nothing; a setter's value is dropped.
    if (member.result == Corvane_TLB::Result::Variant)
        return call.createReply(QVariant::fromValue(QDBusVariant(QVariantList())));
    return call.createReply();
}

QDBusMessage Tcorvanex::DeleteProgram(int /*ID: not used, the current tool list goes*/,
                                      const QDBusMessage& call)
{
    TForm1* main = m_server.mainWindow();
    if (!main)
        return call.createErrorReply(QDBusError::Failed,
                                     QStringLiteral("The main window is not open yet."));
    // The command asks on the program's screen; its failure has been shown there too.
    if (!main->deleteToolList())
        return call.createErrorReply(QDBusError::Failed,
                                     QStringLiteral("The tool list could not be deleted."));
    return call.createReply();
}

} // namespace corvane::automation
