// The automation server on a private session bus: start switches and registration, the objects
// a client creates, DeleteProgram, the members without effect, releasing, and a real program
// started by the bus that ends after its last object is released.
#include "PrivateBus.h"
#include "automation/AutomationInterface.h"
#include "automation/AutomationServer.h"
#include "automation/Registration.h"
#include "main/MainFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDirIterator>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <csignal>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;
namespace TLB = corvane::AutomationInterface;

namespace {

// Every file below a folder, relative to it, sorted.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    // QDir::Hidden includes dot files. Sorting makes the comparison with fixed lists independent
    // of iteration order. An empty or missing folder gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

QString fileText(const QString& path)
{
    return QString::fromUtf8(fileBytes(path));
}

// A member of the interface description as read back from introspection data.
struct ReadMember
{
    QString name;
    // Taken from a "Corvane.DispId" annotation inside the method; it stays empty when there is
    // none.
    QString dispId;
    // The type codes of the `in` args (and of args with no direction), joined in order. A setter's
    // "i" then "v" reads as "iv".
    QString inTypes;
    QString outTypes;
    // Member-wise equality lets QCOMPARE check whole lists of members.
    bool operator==(const ReadMember&) const = default;
};

// The methods of one interface and the annotations of the interface itself.
struct ReadInterface
{
    QList<ReadMember> members;
    // Only annotations that sit outside any method. An annotation name that appears twice keeps
    // its last value.
    QMap<QString, QString> annotations;
};

ReadInterface readInterface(const QString& xml, const QString& interface)
{
    ReadInterface result;
    // `inside` holds while the reader is within the interface asked for. `method` points at the
    // member last appended and is cleared at its end tag. It is reset right after each append, so
    // growth of the list never leaves it stale.
    QXmlStreamReader reader(xml);
    bool inside = false;
    ReadMember* method = nullptr;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto a = reader.attributes();
            if (reader.name() == u"interface") {
                // Each interface element decides afresh. A second interface of the same name would
                // add its methods again.
                inside = a.value(QLatin1String("name")) == interface;
            } else if (!inside) {
                continue;
            } else if (reader.name() == u"method") {
                // A method starts with no identifier and no types. Its args and annotations fill
                // them in until the end tag.
                result.members.append({a.value(QLatin1String("name")).toString(), {}, {}, {}});
                method = &result.members.last();
            } else if (reader.name() == u"arg" && method) {
                (a.value(QLatin1String("direction")) == u"out" ? method->outTypes
                                                               : method->inTypes) +=
                    a.value(QLatin1String("type"));
            } else if (reader.name() == u"annotation") {
                // Inside a method, only the DispId annotation is kept and others are ignored.
                // Outside one, every annotation goes to the interface map.
                if (method && a.value(QLatin1String("name")) == u"Corvane.DispId")
                    method->dispId = a.value(QLatin1String("value")).toString();
                else if (!method)
                    result.annotations.insert(a.value(QLatin1String("name")).toString(),
                                              a.value(QLatin1String("value")).toString());
            }
        } else if (reader.isEndElement()) {
            // Closing tags reset the state, so args or annotations of a later interface never
            // reach a member of this one.
            if (reader.name() == u"method") method = nullptr;
            if (reader.name() == u"interface") inside = false;
        }
    }
    // Malformed data still returns what was read, so the caller's comparisons fail instead of the
    // test stopping here.
    if (reader.hasError()) qWarning() << "introspection data:" << reader.errorString();
    return result;
}

} // namespace

class TestAutomation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startSwitches_data();
    void startSwitches();
    void registrationSwitches_data();
    void registrationSwitches();
    void registrationFailure();
    void registrationNeedsNoDisplay();
    void normalStartRegistersQuietly();
    void interfaceDescription();

    void twoObjectsFromOneProgram();
    void deleteProgram_data();
    void deleteProgram();
    void deleteProgramFailureReachesClient();
    void releaseWhileDeleteProgramWaits();
    void membersWithoutEffect();
    void callErrors_data();
    void callErrors();
    void releasing();

    void activationStartEndsAfterLastRelease();

private:
    // The program in this process, with its automation server, on a temporary shop.
    bool startProgram(ShopRun& run, const QStringList& arguments = {});
    QDBusConnection client(const QString& name);
    QDBusMessage call(const QDBusConnection& bus, const QString& path, const QString& interface,
                      const QString& member, const QVariantList& args = {});
    QString createObject(const QDBusConnection& bus);

    // Holds the bus socket and configuration, both data folders and the blocker files. It is
    // removed when the test object is destroyed.
    QTemporaryDir m_folder;
    QString m_dataHome;       // this process's data folder
    QString m_activationHome; // the data folder of the activated program and the bus
    // Declared after m_folder, so it is destroyed first: the daemon stops before its folder is
    // deleted.
    PrivateBus m_bus;
    // Empty when the bus started. Otherwise REQUIRE_BUS skips each test that needs the bus, with
    // this text as the reason.
    QString m_busError;
    // The names of connections opened through client(), closed again in cleanup.
    QStringList m_clients;
};

void TestAutomation::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_dataHome = m_folder.filePath(QStringLiteral("data"));
    m_activationHome = m_folder.filePath(QStringLiteral("activation"));
    QVERIFY(QDir().mkpath(m_dataHome));
    // The service folder must exist before the daemon starts, since the configuration names it as
    // the servicedir.
    QVERIFY(QDir().mkpath(m_activationHome + QStringLiteral("/dbus-1/services")));
    // Nothing of these tests lands in the real data folder or on the real session bus.
    qputenv("XDG_DATA_HOME", m_dataHome.toLocal8Bit());
    // Activated programs run offscreen with m_activationHome as their data folder, apart from
    // m_dataHome, which init wipes before each test. If the daemon cannot start, the address
    // points nowhere, so no connection ever reaches the user's session bus.
    if (m_bus.start(m_folder.path(), m_activationHome + QStringLiteral("/dbus-1/services"),
                    {QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                     QStringLiteral("XDG_DATA_HOME=") + m_activationHome},
                    &m_busError))
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address().toLocal8Bit());
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
}

void TestAutomation::init()
{
    // Each test starts from an empty data folder.
    QDir(m_dataHome).removeRecursively();
    // removeRecursively deletes the folder itself too, so it is made again.
    QVERIFY(QDir().mkpath(m_dataHome));
}

void TestAutomation::cleanup()
{
    // Ends each connection a test opened. The server drops a departing client's objects, so no
    // objects are left over for the next test.
    for (const QString& name : std::as_const(m_clients))
        QDBusConnection::disconnectFromBus(name);
    m_clients.clear();
}

bool TestAutomation::startProgram(ShopRun& run, const QStringList& arguments)
{
    // Every program started here serves automation from the shop's folder. The first argument only
    // names the program and is never read as a switch.
    Program::Options options;
    options.programFolder = run.folder();
    options.automation = true;
    run.program = std::make_unique<Program>(options);
    return run.program->start(QStringList{QStringLiteral("corvane")} + arguments);
}

QDBusConnection TestAutomation::client(const QString& name)
{
    // The name is recorded before connecting, so cleanup closes the connection even when a check
    // fails later in the test.
    m_clients << name;
    return QDBusConnection::connectToBus(m_bus.address(), name);
}

QDBusMessage TestAutomation::call(const QDBusConnection& bus, const QString& path,
                                  const QString& interface, const QString& member,
                                  const QVariantList& args)
{
    // The message is addressed to the service name, so the bus routes it to whichever process owns
    // that name.
    QDBusMessage message =
        QDBusMessage::createMethodCall(TLB::ServiceName, path, interface, member);
    message.setArguments(args);
    // The server may be this very process: wait with the event loop running.
    return bus.call(message, QDBus::BlockWithGui, 20000);
}

// Any error or unexpected reply is logged and yields an empty path. Callers compare paths or check
// for emptiness.
QString TestAutomation::createObject(const QDBusConnection& bus)
{
    const QDBusMessage reply =
        call(bus, TLB::FactoryPath, TLB::FactoryInterface, QStringLiteral("CreateInstance"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        qWarning() << "CreateInstance:" << reply.errorName() << reply.errorMessage();
        return QString();
    }
    return reply.arguments().first().value<QDBusObjectPath>().path();
}

// The do/while(false) makes the macro a single statement. QSKIP returns from the calling test
// function.
#define REQUIRE_BUS()                                                                              \
    do {                                                                                           \
        if (!m_busError.isEmpty()) QSKIP(qPrintable(m_busError));                                  \
    } while (false)

// ---- switches and registration ----

void TestAutomation::startSwitches_data()
{
    using automation::StartMode;
    // The rows give the matching rules: one leading / or a single -, any case, the whole word
    // only, and any position after the program's path.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartMode>("mode");
    QTest::newRow("none") << QStringList{} << StartMode::Normal;
    QTest::newRow("-REGSERVER") << QStringList{"-REGSERVER"} << StartMode::RegServer;
    QTest::newRow("/regserver") << QStringList{"/regserver"} << StartMode::RegServer;
    QTest::newRow("-UnRegServer") << QStringList{"-UnRegServer"} << StartMode::UnregServer;
    QTest::newRow("/AUTOMATION") << QStringList{"/AUTOMATION"} << StartMode::Automation;
    QTest::newRow("-embedding") << QStringList{"-embedding"} << StartMode::Automation;
    QTest::newRow("without / or -") << QStringList{"REGSERVER"} << StartMode::Normal;
    QTest::newRow("two dashes") << QStringList{"--regserver"} << StartMode::Normal;
    QTest::newRow("longer word") << QStringList{"-REGSERVERS"} << StartMode::Normal;
    // The switch still counts when another argument comes before it.
    QTest::newRow("after another argument")
        << QStringList{"x", "/Automation"} << StartMode::Automation;
}

void TestAutomation::startSwitches()
{
    QFETCH(QStringList, arguments);
    QFETCH(automation::StartMode, mode);
    // The program's path is put first, as in a real argument list, so that each row's arguments
    // are read as switches.
    QCOMPARE(automation::startModeFrom(QStringList{"/usr/bin/corvane"} + arguments), mode);
    // The program's own path is no switch.
    QCOMPARE(automation::startModeFrom({"/regserver"}), automation::StartMode::Normal);
}

void TestAutomation::registrationSwitches_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("unreg");
    QTest::newRow("dash, upper case") << "-REGSERVER"
                                      << "-UNREGSERVER";
    QTest::newRow("slash, lower case") << "/regserver"
                                       << "/unregserver";
}

void TestAutomation::registrationSwitches()
{
    QFETCH(QString, reg);
    QFETCH(QString, unreg);
    ShopRun run;
    // A registration switch ends the start at once, so start returns false, with exit code 0 and
    // no window or message.
    QVERIFY(!startProgram(run, {reg}));
    QCOMPARE(run.program->exitCode(), 0);
    QVERIFY(!run.program->mainWindow());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(ui::shownMessages().isEmpty());
    // Exactly two files: the activation file and the interface description.
    QCOMPARE(filesBelow(m_dataHome), (QStringList{"dbus-1/interfaces/Corvane.Icorvanex.xml",
                                                  "dbus-1/services/Corvane.corvanex.service"}));

    const QString service = fileText(m_dataHome + "/dbus-1/services/Corvane.corvanex.service");
    QVERIFY2(service.contains("\n[D-BUS Service]\nName=Corvane.corvanex\nExec="),
             qPrintable(service));
    // The Exec line quotes the executable in single quotes and starts it with -AUTOMATION.
    QVERIFY2(service.contains("'" + QCoreApplication::applicationFilePath() + "' -AUTOMATION\n"),
             qPrintable(service));
    // The activation line carries the shop folder after -C.
    QVERIFY2(service.contains(" -C '" + run.shop.dir() + "' "), qPrintable(service));
    QCOMPARE(fileText(m_dataHome + "/dbus-1/interfaces/Corvane.Icorvanex.xml"),
             TLB::typeLibraryXml());
    // The registration switches offer nothing on the bus.
    QVERIFY(!run.program->automationServer());

    // The first Program is destroyed before the second starts, so only one exists at a time.
    run.program.reset();
    QVERIFY(!startProgram(run, {unreg}));
    QCOMPARE(run.program->exitCode(), 0);
    QVERIFY(!run.program->mainWindow());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(ui::shownMessages().isEmpty());
    // filesBelow lists files only, so this shows both files are gone, whatever empty folders
    // remain.
    QCOMPARE(filesBelow(m_dataHome), QStringList{});

    // Removing what is not there is no failure.
    run.program.reset();
    QVERIFY(!startProgram(run, {unreg}));
    QCOMPARE(run.program->exitCode(), 0);
}

void TestAutomation::registrationFailure()
{
    // The data folder is a file: nothing can be written below it.
    QFile blocker(m_folder.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A regular file as the data folder makes every folder below it impossible to create.
    qputenv("XDG_DATA_HOME", blocker.fileName().toLocal8Bit());
    // The guard restores the data folder even when a check returns early.
    const auto restore =
        qScopeGuard([this] { qputenv("XDG_DATA_HOME", m_dataHome.toLocal8Bit()); });

    {
        ShopRun run;
        QVERIFY(!startProgram(run, {"-REGSERVER"}));
        // A failed registration exits with 1, shows the error once and opens no window.
        QCOMPARE(run.program->exitCode(), 1);
        QVERIFY(!run.program->mainWindow());
        QCOMPARE(ui::shownMessages(), QStringList{"Error creating system registry entry"});
    }
    {
        // Any other start runs on without a word.
        ShopRun run;
        // A normal start still opens its window although its quiet registration fails.
        QVERIFY(startProgram(run));
        QVERIFY(run.program->mainWindow());
        QVERIFY(ui::shownMessages().isEmpty());
    }
    // A path the activation file cannot carry fails the same way.
    QString error;
    // A newline in the executable path cannot go on the activation line. install refuses it, gives
    // a reason and writes nothing.
    QVERIFY(!automation::Registration(m_dataHome).install("/opt/a\nb/corvane", "/", &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(filesBelow(m_dataHome), QStringList{});
}

// The program's own switches, with no window system at all (an installer, an ssh session).
void TestAutomation::registrationNeedsNoDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these variables no display or platform is given to the program, as in an installer
    // or an ssh session.
    for (const char* key : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(key);
    env.insert("XDG_DATA_HOME", m_dataHome);
    const auto run = [&](const QString& the_switch, QByteArray* errors = nullptr) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(m_folder.path());
        program.start(CORVANE_EXECUTABLE, {the_switch});
        // -1 stands for a timeout or a crash and differs from either exit code the checks expect.
        if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit)
            return -1;
        if (errors) *errors = program.readAllStandardError();
        return program.exitCode();
    };
    QCOMPARE(run("-REGSERVER"), 0);
    QCOMPARE(filesBelow(m_dataHome), (QStringList{"dbus-1/interfaces/Corvane.Icorvanex.xml",
                                                  "dbus-1/services/Corvane.corvanex.service"}));
    // The folder after -C is the working directory set in the lambda.
    QVERIFY(fileText(m_dataHome + "/dbus-1/services/Corvane.corvanex.service")
                .contains(" -C '" + m_folder.path() + "' "));
    QCOMPARE(run("/UnRegServer"), 0);
    QCOMPARE(filesBelow(m_dataHome), QStringList{});

    // A failure is said on standard error, with its reason.
    QFile blocker(m_folder.filePath("blocker"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.insert("XDG_DATA_HOME", blocker.fileName());
    QByteArray errors;
    // The blocked data folder gives exit code 1, and the reason is read from standard error.
    QCOMPARE(run("-REGSERVER", &errors), 1);
    QVERIFY2(errors.startsWith("Error creating system registry entry: Cannot make the folder of "),
             errors.constData());
}

void TestAutomation::normalStartRegistersQuietly()
{
    {
        ShopRun run;
        QVERIFY(startProgram(run));
        QVERIFY(run.program->mainWindow());
        QVERIFY(ui::shownMessages().isEmpty());
        // A normal start writes the same two registration files as -REGSERVER.
        QCOMPARE(filesBelow(m_dataHome).size(), 2);
        QVERIFY(fileText(m_dataHome + "/dbus-1/services/Corvane.corvanex.service")
                    .contains(" -C '" + run.shop.dir() + "' "));
        QVERIFY(!run.program->startedForAutomation());
    }
    {
        // A start that cannot open its databases leaves the registration alone.
        QDir(m_dataHome).removeRecursively();
        ShopRun run;
        // Without the tool list the program cannot open its databases, so start fails.
        QVERIFY(QFile::remove(run.shop.toolList()));
        QVERIFY(!startProgram(run));
        QVERIFY(!QFileInfo::exists(m_dataHome + "/dbus-1"));
    }
    {
        // Started by the bus: the registration is left as it is.
        QDir(m_dataHome).removeRecursively();
        ShopRun run;
        // -Embedding is the automation switch in another case. A bus-started program writes no
        // registration.
        QVERIFY(startProgram(run, {"-Embedding"}));
        QVERIFY(run.program->startedForAutomation());
        QVERIFY(!QFileInfo::exists(m_dataHome + "/dbus-1"));
    }
}

void TestAutomation::interfaceDescription()
{
    // The description read back as a client reads it: 65 members in their order, identifiers,
    // argument types; library, interface and class with their identifiers and help strings.
    const ReadInterface icorvanex = readInterface(TLB::typeLibraryXml(), TLB::InterfaceName);
    // 3 commands plus a getter and a setter for each of the 31 properties: 3 + 62 = 65.
    QCOMPARE(icorvanex.members.size(), 65);
    const QStringList properties{"ToolNumber",    "ToolName",        "ToolMaterial", "ToolRadius",
                                 "ToolDepth",     "ToolStandOut",    "ToolZOffset",  "ToolComp",
                                 "ToolSequence",  "ToolDescription", "ToolHolder",   "ToolMemo",
                                 "ToolLife",      "PartNumber",      "Operation",    "Customer",
                                 "PartName",      "FileName",        "Date",         "Machine",
                                 "OpDescription", "ProgramVersion",  "AssyNumber",   "AssyRev",
                                 "Cycle",         "PartMaterial",    "Sketch",       "OpRev",
                                 "Directory",     "MachineName",     "SetupTime"};
    // PrintReport takes nothing, while DeleteProgram and DeleteTool take one int32 ID.
    QList<ReadMember> expected{{"PrintReport", "1", "", ""},
                               {"DeleteProgram", "2", "i", ""},
                               {"DeleteTool", "3", "i", ""}};
    for (int i = 0; i < properties.size(); ++i) {
        // The identifiers run on from 26 in property order, so ToolNumber is 26 and SetupTime is
        // 26 + 30 = 56. A getter and its setter share one identifier.
        const QString id = QString::number(26 + i);
        // Only the first five getters (ToolNumber to ToolDepth) return a variant. A setter takes
        // the ID and a variant.
        expected.append({"Get" + properties[i], id, "i", i < 5 ? "v" : ""});
        expected.append({"Set" + properties[i], id, "iv", ""});
    }
    QCOMPARE(icorvanex.members, expected);
    QCOMPARE(icorvanex.annotations.value("Corvane.Library"), QStringLiteral("Corvane"));
    QCOMPARE(icorvanex.annotations.value("Corvane.LibraryId"),
             QStringLiteral("{E1743128-8C52-4A82-A5A8-7E3733BBD800}"));
    QCOMPARE(icorvanex.annotations.value("Corvane.LibraryHelpString"),
             QStringLiteral("Corvane Library"));
    QCOMPARE(icorvanex.annotations.value("Corvane.InterfaceId"),
             QStringLiteral("{E629D77B-694B-4502-BE98-41E667E1F43C}"));
    QCOMPARE(icorvanex.annotations.value("Corvane.HelpString"),
             QStringLiteral("Interface for corvanex Object"));

    const ReadInterface factory = readInterface(TLB::typeLibraryXml(), TLB::FactoryInterface);
    // The factory's single method returns an object path and has no identifier.
    QCOMPARE(factory.members, (QList<ReadMember>{{"CreateInstance", "", "", "o"}}));
    QCOMPARE(factory.annotations.value("Corvane.ClassId"),
             QStringLiteral("{0814C877-EF6C-4962-8FB9-9388D86FD4A6}"));
    QCOMPARE(factory.annotations.value("Corvane.HelpString"), QStringLiteral("corvanex"));
    QCOMPARE(factory.annotations.value("Corvane.DefaultInterface"), TLB::InterfaceName);
    // The third interface offers only Release, with no arguments.
    QCOMPARE(readInterface(TLB::typeLibraryXml(), TLB::UnknownInterface).members,
             (QList<ReadMember>{{"Release", "", "", ""}}));
}

// ---- the objects, in this process's program ----

void TestAutomation::twoObjectsFromOneProgram()
{
    REQUIRE_BUS();
    ShopRun run;
    QVERIFY(startProgram(run));
    QVERIFY(run.program->automationServer()->isServing());

    const QDBusConnection bus = client("two");
    // Objects are numbered from 1 below the factory path, in the order they are made.
    const QString first = createObject(bus);
    const QString second = createObject(bus);
    QCOMPARE(first, TLB::FactoryPath + "/1");
    QCOMPARE(second, TLB::FactoryPath + "/2");
    QCOMPARE(run.program->automationServer()->objectCount(), 2);
    // One program serves both: the service is this process.
    QCOMPARE(bus.interface()->servicePid(TLB::ServiceName).value(), uint(getpid()));
    for (const QString& path : {first, second}) {
        const QDBusMessage reply =
            call(bus, path, TLB::InterfaceName, "DeleteTool", {QVariant::fromValue(7)});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        // The object says what it is.
        const QDBusMessage xml =
            call(bus, path, "org.freedesktop.DBus.Introspectable", "Introspect");
        // Each object's introspection data carries the full interface of 65 members.
        QCOMPARE(
            readInterface(xml.arguments().value(0).toString(), TLB::InterfaceName).members.size(),
            65);
    }
    // The factory lists its objects.
    const QString factoryXml =
        call(bus, TLB::FactoryPath, "org.freedesktop.DBus.Introspectable", "Introspect")
            .arguments()
            .value(0)
            .toString();
    QVERIFY2(factoryXml.contains("<node name=\"1\"/>") && factoryXml.contains("<node name=\"2\"/>"),
             qPrintable(factoryXml));

    // A second program finds the name taken and runs without serving.
    automation::AutomationServer other;
    // A second server on another connection cannot own the name. It fails without taking objects
    // from the first.
    QVERIFY(!other.start(client("other")));
    QVERIFY(!other.isServing());
    QCOMPARE(run.program->automationServer()->objectCount(), 2);
}

void TestAutomation::deleteProgram_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("id");
    // The negative IDs stand for lists made in the test: -1 becomes the ID of A1 and -2 that of
    // P1.
    QTest::newRow("No, ID 0") << false << 0;
    QTest::newRow("No, ID of the current list") << false << -2;
    QTest::newRow("Yes, ID 0") << true << 0;
    QTest::newRow("Yes, ID of another list") << true << -1;
    QTest::newRow("Yes, no such ID") << true << 99999;
}

void TestAutomation::deleteProgram()
{
    REQUIRE_BUS();
    QFETCH(bool, yes);
    QFETCH(int, id);
    ShopRun run;
    const qint64 other = run.shop.addProgram("A1");
    run.shop.addTools(other, {1, 2});
    const qint64 current = run.shop.addProgram("P1");
    run.shop.addTools(current, {1, 2, 3});
    run.shop.addProgram("Z1");
    QVERIFY(startProgram(run));
    // This moves the current list onto P1, the list the question names and the No case checks.
    run.dm().Table1.next();
    // The fixture gives this answer to the question DeleteProgram asks.
    run.answer = yes ? QMessageBox::Yes : QMessageBox::No;
    if (id == -1) id = int(other);
    if (id == -2) id = int(current);

    const QDBusConnection bus = client("delete");
    const QString path = createObject(bus);
    const QDBusMessage reply =
        call(bus, path, TLB::InterfaceName, "DeleteProgram", {QVariant::fromValue(id)});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QVERIFY(reply.arguments().isEmpty());
    // The question of the Delete Tool List command, about the current list whatever the ID.
    QCOMPARE(ui::shownMessages(), QStringList{"Delete P1 and all its Tools?"});

    const auto programs = queryColumn(run.shop.toolList(), "SELECT P_PART_NUMBER FROM Programs "
                                                           "ORDER BY P_PART_NUMBER");
    const int tools = queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8").toInt();
    const int otherTools =
        queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8 WHERE S_ID = ?", {other})
            .toInt();
    // Yes removes P1 with its 3 tools, leaving 5 - 3 = 2. No keeps all lists and tools, and P1
    // stays current.
    if (yes) {
        QCOMPARE(programs, (QVariantList{"A1", "Z1"}));
        QCOMPARE(tools, 2);
    } else {
        QCOMPARE(programs, (QVariantList{"A1", "P1", "Z1"}));
        QCOMPARE(tools, 5);
        QCOMPARE(run.dm().Table1.fieldByName("P_PART_NUMBER").asString(), QStringLiteral("P1"));
    }
    // Whatever the ID, the tools of list A1 are never touched.
    QCOMPARE(otherTools, 2);
}

void TestAutomation::deleteProgramFailureReachesClient()
{
    REQUIRE_BUS();
    // No tool list at all: the command fails on the screen and the caller hears of it.
    ShopRun run;
    QVERIFY(startProgram(run));
    const QDBusConnection bus = client("failure");
    const QDBusMessage reply =
        call(bus, createObject(bus), TLB::InterfaceName, "DeleteProgram", {QVariant::fromValue(1)});
    // The failure comes back as a generic D-Bus error, not an empty reply.
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    // Two messages are shown, and the failure text is the second.
    QCOMPARE(ui::shownMessages().size(), 2);
    QCOMPARE(ui::shownMessages().last(),
             QStringLiteral("Cannot perform this operation on an empty dataset"));
}

void TestAutomation::releaseWhileDeleteProgramWaits()
{
    REQUIRE_BUS();
    ShopRun run;
    const qint64 id = run.shop.addProgram("P1");
    run.shop.addTools(id, {1, 2});
    run.shop.addProgram("P2");
    QVERIFY(startProgram(run));
    automation::AutomationServer* server = run.program->automationServer();
    // Counts the announcements that the last object is gone, to see when they come.
    QSignalSpy last(server, &automation::AutomationServer::lastObjectReleased);
    const QDBusConnection bus = client("waiting");
    const QString path = createObject(bus);

    // While the question is open the client releases the object the call runs on.
    QDBusMessage release;
    int objectsWhileAsking = -1;
    int announcedWhileAsking = -1;
    // The answer callback runs while DeleteProgram waits on its question. The nested Release call
    // gets through because call() blocks with the event loop running.
    ui::setAutoAnswer([&](const QString&, ui::Buttons) {
        release = call(bus, path, TLB::UnknownInterface, "Release");
        objectsWhileAsking = server->objectCount();
        announcedWhileAsking = int(last.count());
        return QMessageBox::Yes;
    });
    const QDBusMessage reply =
        call(bus, path, TLB::InterfaceName, "DeleteProgram", {QVariant::fromValue(0)});
    QCOMPARE(release.type(), QDBusMessage::ReplyMessage);
    // The object is gone at once, yet the last release is announced only after the running call
    // has returned, exactly once.
    QCOMPARE(objectsWhileAsking, 0);
    // The program may end only once the running call has returned.
    QCOMPARE(announcedWhileAsking, 0);
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(last.count(), 1);
    // The call finishes on the released object: P1 and both of its tools are deleted, since ID 0
    // means the current list.
    QCOMPARE(queryColumn(run.shop.toolList(), "SELECT P_PART_NUMBER FROM Programs"),
             QVariantList{"P2"});
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Tool8").toInt(), 0);
}

void TestAutomation::membersWithoutEffect()
{
    REQUIRE_BUS();
    ShopRun run;
    const qint64 id = run.shop.addProgram("P1", "10", "ASSY");
    run.shop.addTools(id, {1, 2});
    QVERIFY(startProgram(run));
    // A byte snapshot of the tool list proves afterwards that no member wrote to it.
    const QByteArray before = fileBytes(run.shop.toolList());
    const QDBusConnection bus = client("members");
    const QString path = createObject(bus);

    int variantGetters = 0;
    int plainGetters = 0;
    for (const TLB::Member& m : TLB::members()) {
        // DeleteProgram is left out because it asks a question and deletes.
        if (m.name == u"DeleteProgram") continue;
        QVariantList args;
        // Members that take input get the ID first. A setter also gets a variant value.
        if (!m.inSignature().isEmpty()) args << QVariant::fromValue(int(id));
        if (m.kind == TLB::MemberKind::Setter)
            args << QVariant::fromValue(QDBusVariant(QStringLiteral("new value")));
        const QDBusMessage reply = call(bus, path, TLB::InterfaceName, m.name.toString(), args);
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage,
                 qPrintable(m.name.toString() + ": " + reply.errorMessage()));
        if (m.result == TLB::Result::Variant) {
            // An empty value.
            QCOMPARE(reply.signature(), QStringLiteral("v"));
            // The variant holds an array of variants ("av") that must be empty.
            const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
            const QDBusArgument array = value.value<QDBusArgument>();
            QCOMPARE(array.currentSignature(), QStringLiteral("av"));
            array.beginArray();
            QVERIFY2(array.atEnd(), qPrintable(m.name.toString()));
            array.endArray();
            ++variantGetters;
        } else {
            // Succeeds and delivers nothing.
            QVERIFY2(reply.arguments().isEmpty(), qPrintable(m.name.toString()));
            if (m.kind == TLB::MemberKind::Getter) ++plainGetters;
        }
    }
    // 5 variant getters and 26 plain ones make all 31 getters, so every getter was called.
    QCOMPARE(variantGetters, 5);
    QCOMPARE(plainGetters, 26);
    QVERIFY(ui::shownMessages().isEmpty());
    QCOMPARE(fileBytes(run.shop.toolList()), before);
    QCOMPARE(run.dm().Table1.fieldByName("P_PART_NUMBER").asString(), QStringLiteral("P1"));
}

void TestAutomation::callErrors_data()
{
    QTest::addColumn<QString>("path"); // "object": the object made for the test
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("error");
    const QString icorvanex = TLB::InterfaceName;
    const QVariantList id{QVariant::fromValue(1)};
    QTest::newRow("getter without ID")
        << "object" << icorvanex << "GetToolName" << QVariantList{} << "InvalidArgs";
    QTest::newRow("setter without value")
        << "object" << icorvanex << "SetToolName" << id << "InvalidArgs";
    QTest::newRow("ID as text") << "object" << icorvanex << "DeleteProgram"
                                << QVariantList{QStringLiteral("1")} << "InvalidArgs";
    QTest::newRow("PrintReport with an ID")
        << "object" << icorvanex << "PrintReport" << id << "InvalidArgs";
    QTest::newRow("unknown member")
        << "object" << icorvanex << "GetColour" << id << "UnknownMethod";
    QTest::newRow("member of another interface")
        << "object" << TLB::FactoryInterface << "GetToolName" << id << "UnknownMethod";
    // A call without an interface is resolved by the member name alone and succeeds.
    QTest::newRow("no interface named") << "object" << QString() << "GetToolLife" << id << "";
    QTest::newRow("object never made")
        << TLB::FactoryPath + "/99" << icorvanex << "GetToolLife" << id << "UnknownObject";
    // "01" does not name object 1: a path must spell the number exactly as made.
    QTest::newRow("object path not a number")
        << TLB::FactoryPath + "/01" << icorvanex << "GetToolLife" << id << "UnknownObject";
    QTest::newRow("factory with arguments")
        << TLB::FactoryPath << TLB::FactoryInterface << "CreateInstance" << id << "InvalidArgs";
}

void TestAutomation::callErrors()
{
    REQUIRE_BUS();
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, member);
    QFETCH(QVariantList, args);
    QFETCH(QString, error);
    ShopRun run;
    run.shop.addProgram("P1");
    QVERIFY(startProgram(run));
    const QDBusConnection bus = client("errors");
    const QString object = createObject(bus);
    // "object" is replaced by the object made for this run. Other paths are used as they are.
    const QDBusMessage reply = call(bus, path == "object" ? object : path, interface, member, args);
    if (error.isEmpty()) {
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    } else {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), "org.freedesktop.DBus.Error." + error);
        QVERIFY(!reply.errorMessage().isEmpty());
    }
    // No failing call shows a message or changes the single list.
    QVERIFY(ui::shownMessages().isEmpty());
    QCOMPARE(queryValue(run.shop.toolList(), "SELECT COUNT(*) FROM Programs").toInt(), 1);
}

void TestAutomation::releasing()
{
    REQUIRE_BUS();
    ShopRun run;
    QVERIFY(startProgram(run));
    automation::AutomationServer* server = run.program->automationServer();
    QSignalSpy last(server, &automation::AutomationServer::lastObjectReleased);

    {
        const QDBusConnection a = client("a");
        const QString a1 = createObject(a);
        const QString a2 = createObject(a);
        {
            const QDBusConnection b = client("b");
            createObject(b);
            QCOMPARE(server->objectCount(), 3);

            // Only the creator releases.
            const QDBusMessage reply = call(b, a1, TLB::UnknownInterface, "Release");
            QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
            QCOMPARE(server->objectCount(), 3);
            // Another client may call the members.
            QCOMPARE(call(b, a1, TLB::InterfaceName, "GetToolName", {1}).type(),
                     QDBusMessage::ReplyMessage);
        }

        QCOMPARE(call(a, a1, TLB::UnknownInterface, "Release").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(server->objectCount(), 2);
        // After its release the path is unknown to every call, a second Release included.
        QDBusMessage reply = call(a, a1, TLB::InterfaceName, "GetToolName", {1});
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));
        reply = call(a, a1, TLB::UnknownInterface, "Release");
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"));

        // A client that leaves the bus gives up its objects.
        QDBusConnection::disconnectFromBus("b");
        // The server learns of the departure asynchronously, so the count is polled. b's one
        // object goes, and a2 keeps the signal silent.
        QTRY_COMPARE(server->objectCount(), 1);
        QCOMPARE(last.count(), 0);

        // The last release is announced once.
        QCOMPARE(call(a, a2, QString(), "Release").type(), QDBusMessage::ReplyMessage);
        QCOMPARE(server->objectCount(), 0);
        QCOMPARE(last.count(), 1);
        // Objects made afterwards are numbered on.
        QCOMPARE(createObject(a), TLB::FactoryPath + "/4");
    }
    QDBusConnection::disconnectFromBus("a");
    // Leaving the bus drops a's object /4, which announces the last release a second time.
    QTRY_COMPARE(last.count(), 2);
    QCOMPARE(server->objectCount(), 0);
}

// ---- a program started by the bus ----

void TestAutomation::activationStartEndsAfterLastRelease()
{
    REQUIRE_BUS();
    // The program and its shop in a folder whose name needs quoting on the activation line.
    const QString folder = m_folder.filePath("it's a shop");
    QVERIFY(QDir().mkpath(folder));
    QProcess db;
    db.start(CORVANE_DB_EXECUTABLE, {"create", folder});
    QVERIFY(db.waitForFinished(60000));
    QCOMPARE(db.exitCode(), 0);
    // One list is added, and its ID is read back for the getter call below.
    const qint64 id = [&] {
        execSql(folder + "/corvane2000.mdb", "INSERT INTO Programs (P_PART_NUMBER) VALUES ('P1')");
        return queryValue(folder + "/corvane2000.mdb", "SELECT P_ID FROM Programs").toLongLong();
    }();
    QVERIFY(id > 0);
    // A program of its own in that folder, which is its program folder too.
    const QString program = folder + "/corvane";
    // A hard link is tried first; a copy serves when linking fails.
    if (::link(CORVANE_EXECUTABLE, QFile::encodeName(program).constData()) != 0)
        QVERIFY(QFile::copy(CORVANE_EXECUTABLE, program));

    // -REGSERVER writes the activation file into the bus's service folder and ends.
    QProcess reg;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // XDG_DATA_HOME is the folder whose dbus-1/services the daemon reads, so the registration
    // becomes visible on the private bus.
    env.insert("XDG_DATA_HOME", m_activationHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    reg.setProcessEnvironment(env);
    reg.setWorkingDirectory(folder);
    reg.start(program, {"-RegServer"});
    QVERIFY(reg.waitForFinished(60000));
    QCOMPARE(reg.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reg.exitCode(), 0);
    QCOMPARE(filesBelow(m_activationHome),
             (QStringList{"dbus-1/interfaces/Corvane.Icorvanex.xml",
                          "dbus-1/services/Corvane.corvanex.service"}));
    // Unregisters even when a check fails, so no activation file is left in the bus's service
    // folder.
    const auto unregister = qScopeGuard([&] {
        QProcess unreg;
        unreg.setProcessEnvironment(env);
        unreg.start(program, {"/unregserver"});
        unreg.waitForFinished(60000);
    });

    // A client's first call starts the program; both objects come from it.
    const QDBusConnection bus = client("activation");
    // The daemon picks up the new service file after a delay, so the list is polled for up to 20
    // s.
    QTRY_VERIFY_WITH_TIMEOUT(
        bus.interface()->activatableServiceNames().value().contains(TLB::ServiceName), 20000);
    // Nothing owns the name yet: the first CreateInstance must start the program.
    QVERIFY(!bus.interface()->isServiceRegistered(TLB::ServiceName).value());
    const QString first = createObject(bus);
    QVERIFY(!first.isEmpty());
    const uint pid = bus.interface()->servicePid(TLB::ServiceName).value();
    // The owner is another process, so the program was started by the bus.
    QVERIFY(pid != 0 && pid != uint(getpid()));
    // Kills the program if the test ends early. A normal run has seen it end before this guard
    // runs.
    const auto stopProgram = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    const QString second = createObject(bus);
    QVERIFY(!second.isEmpty() && second != first);
    QCOMPARE(bus.interface()->servicePid(TLB::ServiceName).value(), pid);

    const QDBusMessage getter = call(bus, first, TLB::InterfaceName, "GetPartNumber", {int(id)});
    QCOMPARE(getter.type(), QDBusMessage::ReplyMessage);
    // The getter succeeds and returns nothing.
    QVERIFY(getter.arguments().isEmpty());

    // The first release leaves the program running, the last ends it.
    QCOMPARE(call(bus, first, TLB::UnknownInterface, "Release").type(), QDBusMessage::ReplyMessage);
    // The pause gives a program that wrongly ends after the first release time to go.
    QTest::qWait(300);
    QVERIFY(bus.interface()->isServiceRegistered(TLB::ServiceName).value());
    QCOMPARE(call(bus, second, TLB::UnknownInterface, "Release").type(),
             QDBusMessage::ReplyMessage);
    // kill with signal 0 only checks whether the process still exists. It fails once the program
    // has ended.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 20000);
    QVERIFY(!bus.interface()->isServiceRegistered(TLB::ServiceName).value());

    // Its closing steps did not run: no window geometry was written.
    QVERIFY(!QFileInfo::exists(folder + "/corvane.ini"));
    // The database still holds its one list.
    QCOMPARE(queryValue(folder + "/corvane2000.mdb", "SELECT COUNT(*) FROM Programs").toInt(), 1);
}

// Creates the application object and runs every slot, data rows included.
QTEST_MAIN(TestAutomation)
#include "tst_automation.moc"
