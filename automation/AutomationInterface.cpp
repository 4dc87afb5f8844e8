#include "automation/AutomationInterface.h"

#include <array>

namespace corvane::AutomationInterface {

QStringView Member::inSignature() const
{
    switch (kind) {
    case MemberKind::Setter:
        return u"iv";
    case MemberKind::Getter:
        return u"i";
    case MemberKind::Method:
        break;
    }
    return name == u"PrintReport" ? u"" : u"i";
}

namespace {

// Each property: its getter, then its setter, under one identifier.
// clang-format off
#define CORVANE_PROPERTY(name, dispId, result)                                                     \
    Member{u"Get" #name, u"" #name, dispId, MemberKind::Getter, Result::result},                  \
    Member{u"Set" #name, u"" #name, dispId, MemberKind::Setter, Result::None}
// clang-format on

constexpr std::array<Member, 65> Members{{
    {u"PrintReport", {}, 1, MemberKind::Method, Result::None},
    {u"DeleteProgram", {}, 2, MemberKind::Method, Result::None},
    {u"DeleteTool", {}, 3, MemberKind::Method, Result::None},
    CORVANE_PROPERTY(ToolNumber, 26, Variant),
    CORVANE_PROPERTY(ToolName, 27, Variant),
    CORVANE_PROPERTY(ToolMaterial, 28, Variant),
    CORVANE_PROPERTY(ToolRadius, 29, Variant),
    CORVANE_PROPERTY(ToolDepth, 30, Variant),
    CORVANE_PROPERTY(ToolStandOut, 31, None),
    CORVANE_PROPERTY(ToolZOffset, 32, None),
    CORVANE_PROPERTY(ToolComp, 33, None),
    CORVANE_PROPERTY(ToolSequence, 34, None),
    CORVANE_PROPERTY(ToolDescription, 35, None),
    CORVANE_PROPERTY(ToolHolder, 36, None),
    CORVANE_PROPERTY(ToolMemo, 37, None),
    CORVANE_PROPERTY(ToolLife, 38, None),
    CORVANE_PROPERTY(PartNumber, 39, None),
    CORVANE_PROPERTY(Operation, 40, None),
    CORVANE_PROPERTY(Customer, 41, None),
    CORVANE_PROPERTY(PartName, 42, None),
    CORVANE_PROPERTY(FileName, 43, None),
    CORVANE_PROPERTY(Date, 44, None),
    CORVANE_PROPERTY(Machine, 45, None),
    CORVANE_PROPERTY(OpDescription, 46, None),
    CORVANE_PROPERTY(ProgramVersion, 47, None),
    CORVANE_PROPERTY(AssyNumber, 48, None),
    CORVANE_PROPERTY(AssyRev, 49, None),
    CORVANE_PROPERTY(Cycle, 50, None),
    CORVANE_PROPERTY(PartMaterial, 51, None),
    CORVANE_PROPERTY(Sketch, 52, None),
    CORVANE_PROPERTY(OpRev, 53, None),
    CORVANE_PROPERTY(Directory, 54, None),
    CORVANE_PROPERTY(MachineName, 55, None),
    CORVANE_PROPERTY(SetupTime, 56, None),
}};

#undef CORVANE_PROPERTY

QString annotation(const QString& indent, const QString& name, const QString& value)
{
    return indent + QStringLiteral("<annotation name=\"%1\" value=\"%2\"/>\n").arg(name, value);
}

QString arg(const QString& indent, QStringView name, QStringView type, const char* direction)
{
    const QString named =
        name.isEmpty() ? QString() : QStringLiteral(" name=\"%1\"").arg(name.toString());
    return indent + QStringLiteral("<arg%1 type=\"%2\" direction=\"%3\"/>\n")
                        .arg(named, type.toString(), QLatin1String(direction));
}

} // namespace

std::span<const Member> members()
{
    return Members;
}

const Member* findMember(QStringView name)
{
    for (const Member& m : Members)
        if (m.name == name) return &m;
    return nullptr;
}

QString icorvanexXml()
{
    const QString in1 = QStringLiteral("    ");
    const QString in2 = QStringLiteral("      ");
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(InterfaceName);
    xml += annotation(in1, QStringLiteral("Corvane.Library"), LibraryName);
    xml += annotation(in1, QStringLiteral("Corvane.LibraryId"), LIBID_Corvane);
    xml += annotation(in1, QStringLiteral("Corvane.LibraryVersion"), LibraryVersion);
    xml += annotation(in1, QStringLiteral("Corvane.LibraryHelpString"), LibraryHelpString);
    xml += annotation(in1, QStringLiteral("Corvane.InterfaceId"), IID_Icorvanex);
    xml += annotation(in1, QStringLiteral("Corvane.InterfaceVersion"), InterfaceVersion);
    xml += annotation(in1, QStringLiteral("Corvane.HelpString"), InterfaceHelpString);
    for (const Member& m : Members) {
        xml += in1 + QStringLiteral("<method name=\"%1\">\n").arg(m.name.toString());
        const QStringView in = m.inSignature();
        if (!in.isEmpty()) xml += arg(in2, u"ID", u"i", "in");
        if (in.size() > 1) xml += arg(in2, {}, u"v", "in");
        if (m.result == Result::Variant) xml += arg(in2, {}, u"v", "out");
        xml += annotation(in2, QStringLiteral("Corvane.DispId"), QString::number(m.dispId));
        if (m.kind == MemberKind::Getter)
            xml += annotation(in2, QStringLiteral("Corvane.PropertyGet"), m.property.toString());
        else if (m.kind == MemberKind::Setter)
            xml += annotation(in2, QStringLiteral("Corvane.PropertyPut"), m.property.toString());
        xml += in1 + QStringLiteral("</method>\n");
    }
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString factoryXml()
{
    const QString in1 = QStringLiteral("    ");
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(FactoryInterface);
    xml += annotation(in1, QStringLiteral("Corvane.Library"), LibraryName);
    xml += annotation(in1, QStringLiteral("Corvane.Class"), ClassName);
    xml += annotation(in1, QStringLiteral("Corvane.ClassId"), CLASS_corvanex);
    xml += annotation(in1, QStringLiteral("Corvane.ClassVersion"), ClassVersion);
    xml += annotation(in1, QStringLiteral("Corvane.HelpString"), ClassHelpString);
    xml += annotation(in1, QStringLiteral("Corvane.DefaultInterface"), InterfaceName);
    xml += in1 + QStringLiteral("<method name=\"CreateInstance\">\n");
    xml += arg(in1 + QStringLiteral("  "), u"Object", u"o", "out");
    xml += in1 + QStringLiteral("</method>\n");
    xml += QStringLiteral("  </interface>\n");
    return xml;
}

QString unknownXml()
{
    return QStringLiteral("  <interface name=\"%1\">\n"
                          "    <method name=\"Release\"/>\n"
                          "  </interface>\n")
        .arg(UnknownInterface);
}

QString typeLibraryXml()
{
    QString xml = QStringLiteral(
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n");
    xml += QStringLiteral("<!-- %1: the automation interface of Corvane, service %2 on the "
                          "session bus. -->\n")
               .arg(LibraryHelpString, ServiceName);
    xml += QStringLiteral("<node name=\"%1\">\n").arg(FactoryPath);
    xml += factoryXml();
    // Every object the factory makes.
    QString object = QStringLiteral("<node name=\"1\">\n") + icorvanexXml() + unknownXml() +
                     QStringLiteral("</node>\n");
    object.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    object.chop(2);
    xml += QStringLiteral("  ") + object;
    xml += QStringLiteral("</node>\n");
    return xml;
}

} // namespace corvane::AutomationInterface
