#pragma once

#include "automation/AutomationInterface.h"

#include <QDBusMessage>
#include <QString>

namespace corvane::automation {

class AutomationServer;

// The automation object: it answers every member of Icorvanex as the interface description
// lays it down and holds no data of its own. Only DeleteProgram has an effect: it runs the main
// window's Delete Tool List command on the current tool list and returns once the user has
// answered its question. Each object belongs to the client that created it.
class AutomationObject
{
public:
    AutomationObject(AutomationServer& server, int number, const QString& owner);

    int number() const { return m_number; }
    QString path() const;
    // The unique bus name of the client that created the object.
    const QString& owner() const { return m_owner; }

    // Runs one member for `call` (whose arguments match the member) and returns the reply.
    QDBusMessage invoke(const AutomationInterface::Member& member, const QDBusMessage& call);

    // The members with an effect.
    QDBusMessage DeleteProgram(int ID, const QDBusMessage& call);

private:
    AutomationServer& m_server;
    int m_number;
    QString m_owner;
};

} // namespace corvane::automation
