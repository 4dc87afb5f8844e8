#pragma once

#include <QString>
#include <QStringView>
#include <span>

// The description of Corvane's automation interface: the library, the interface `Icorvanex`
// with its 65 members in their fixed order and identifiers, and the class `corvanex`. It is the
// one source of the introspection data the service answers with, of the interface file written
// at registration and of the dispatch of calls.
//
// On the session bus the class is the service `Corvane.corvanex`. Its factory object makes one
// new object per CreateInstance call; each object answers `Corvane.Icorvanex`, whose property
// getters and setters are methods named Get<Property> and Set<Property>, and `Corvane.IUnknown`,
// whose Release gives the object up.
namespace corvane::AutomationInterface {

// The library.
inline const QString LibraryName = QStringLiteral("Corvane");
inline const QString LIBID_Corvane = QStringLiteral("{E1743128-8C52-4A82-A5A8-7E3733BBD800}");
inline const QString LibraryVersion = QStringLiteral("1.0");
inline const QString LibraryHelpString = QStringLiteral("Corvane Library");

// The interface.
inline const QString IID_Icorvanex = QStringLiteral("{E629D77B-694B-4502-BE98-41E667E1F43C}");
inline const QString InterfaceVersion = QStringLiteral("1.0");
inline const QString InterfaceHelpString = QStringLiteral("Interface for corvanex Object");

// The class.
inline const QString ClassName = QStringLiteral("corvanex");
inline const QString CLASS_corvanex = QStringLiteral("{0814C877-EF6C-4962-8FB9-9388D86FD4A6}");
inline const QString ClassVersion = QStringLiteral("1.0");
inline const QString ClassHelpString = QStringLiteral("corvanex");

// On the bus. The service name is the programmatic identifier: library name, point, class name.
inline const QString ServiceName = QStringLiteral("Corvane.corvanex");
inline const QString InterfaceName = QStringLiteral("Corvane.Icorvanex");
inline const QString FactoryInterface = QStringLiteral("Corvane.IClassFactory");
inline const QString UnknownInterface = QStringLiteral("Corvane.IUnknown");
// The factory's path; the objects are numbered below it ("/Corvane/corvanex/1", ...).
inline const QString FactoryPath = QStringLiteral("/Corvane/corvanex");

enum class MemberKind { Method, Getter, Setter };

// What a member delivers: nothing (HRESULT only) or a VARIANT. An empty VARIANT travels as a
// variant holding an empty array of variants, the bus having no empty variant.
enum class Result { None, Variant };

struct Member
{
    QStringView name;     // the method's name on the bus: "DeleteProgram", "GetToolNumber"
    QStringView property; // the property of a getter or setter; empty for a method
    int dispId;
    MemberKind kind;
    Result result;

    // The argument types the call carries: "" (PrintReport), "i" (ID) or "iv" (ID and a value).
    QStringView inSignature() const;
    // The reply's types: "" or "v".
    QStringView outSignature() const { return result == Result::Variant ? u"v" : u""; }
};

// The 65 members of Icorvanex in their order.
std::span<const Member> members();
// The member of that name; null when Icorvanex has none.
const Member* findMember(QStringView name);

// The introspection data of one interface, as <interface> elements, indented by two spaces.
QString icorvanexXml();
QString factoryXml();
QString unknownXml();

// The interface file: a whole introspection document with the factory node, its interface and
// an object node with Icorvanex and IUnknown.
QString typeLibraryXml();

} // namespace corvane::AutomationInterface
