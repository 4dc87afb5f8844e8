// Reading the tool calls of NC programs in their dialects, and checking them against a tool list.

#include "exchange/NcCheck.h"
#include "exchange/NcProgram.h"
#include "exchange/ToolListData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane::exchange;

namespace {

// The tools a program calls, as "T5:1,3 "DRILL 6":4": each tool with the lines of its calls.
QString calledIn(const QByteArray& program)
{
    NcReader reader;
    for (const QByteArray& line : program.split('\n'))
        reader.addLine(line);
    reader.finish();
    QStringList out;
    for (const NcToolCalls& t : reader.tools()) {
        QStringList lines;
        for (qint64 l : t.lines)
            lines.append(QString::number(l));
        const QString name = t.number >= 0 ? QStringLiteral("T%1").arg(t.number)
                                           : QLatin1Char('"') + t.name + QLatin1Char('"');
        out.append(name + QLatin1Char(':') + lines.join(QLatin1Char(',')));
    }
    return out.join(QLatin1Char(' '));
}

QString commentOf(const QByteArray& program, int tool)
{
    NcReader reader;
    for (const QByteArray& line : program.split('\n'))
        reader.addLine(line);
    reader.finish();
    for (const NcToolCalls& t : reader.tools())
        if (t.number == tool || (tool < 0 && t.number < 0)) return t.comment;
    return QStringLiteral("(not called)");
}

// A tool list of T_NUMBER / T_DESCRIPT pairs.
ToolListData listOf(const QList<QPair<QString, QString>>& tools)
{
    ToolListData list;
    list.toolFields = {QStringLiteral("S_COUNTER"), QStringLiteral("T_NUMBER"),
                       QStringLiteral("T_DESCRIPT")};
    for (const auto& t : tools)
        list.tools.append({QString(), t.first, t.second});
    return list;
}

QByteArray bytesOf(const char* text)
{
    return QByteArray(text);
}

} // namespace

class TestNcProgram : public QObject
{
    Q_OBJECT
private slots:
    void toolCalls_data();
    void toolCalls();
    void comments_data();
    void comments();
    void readsFiles();
    void fileProblems();
    void stopsWhenAsked();
    void comparison();
    void namedCallsMatchDescriptions();
    void programPath();
};

void TestNcProgram::toolCalls_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("called");

    // ISO / Fanuc.
    QTest::newRow("iso T M6") << bytesOf("%\nO1000\nT5 M6\nG0 X0") << "T5:3";
    QTest::newRow("iso M6 T") << bytesOf("M6 T5") << "T5:1";
    QTest::newRow("iso leading zero") << bytesOf("T05 M06") << "T5:1";
    QTest::newRow("iso no spaces") << bytesOf("N10G0T5M6") << "T5:1";
    QTest::newRow("iso small letters") << bytesOf("t12 m6") << "T12:1";
    QTest::newRow("iso CR LF") << bytesOf("T3 M6\r\nG0 X1\r") << "T3:1";
    QTest::newRow("iso M06 on a later line") << bytesOf("T5\nG0 X0 Y0\nM06\nG1 X10") << "T5:1";
    // T2 preselected while T1 cuts, changed at the next M6; T1 preselected at the end for the
    // next part is no call.
    QTest::newRow("iso preselection")
        << bytesOf("T1 M6\nT2\nG1 X5\nM6\nT3\nM6\nT1\nM30") << "T1:1 T2:2 T3:5";
    QTest::newRow("iso calls counted each time") << bytesOf("T1 M6\nT2 M6\nT1 M6") << "T1:1,3 T2:2";
    QTest::newRow("iso comments hide tool words")
        << bytesOf("(T9 IS THE SPARE)\nT5 M6 ; T7 LATER\n(M6)") << "T5:2";
    QTest::newRow("iso macro words") << bytesOf("IF [#1 GT 5] GOTO 10\nT#1 M6\nT4 M6") << "T4:3";
    QTest::newRow("iso M60 is no tool change") << bytesOf("T5\nM60\nT6 M6") << "T6:3";
    QTest::newRow("iso without any M6: every T word")
        << bytesOf("T5\nG0 X0\nT6\nT5") << "T5:1,4 T6:3";
    QTest::newRow("lathe TTOO without M6")
        << bytesOf("T0101\nG0 X50\nT0202 (FINISH)\nT0303") << "T1:1 T2:3 T3:4";
    QTest::newRow("four digits with M6 are a tool number") << bytesOf("T1001 M6") << "T1001:1";
    QTest::newRow("block delete and sequence numbers") << bytesOf("/N10 T8 M6") << "T8:1";
    QTest::newRow("no tool calls") << bytesOf("G0 X0\nM30") << "";

    // Heidenhain.
    QTest::newRow("heidenhain")
        << bytesOf("0 BEGIN PGM P1 MM\n1 BLK FORM 0.1 Z X+0 Y+0 Z-40\n2 TOOL CALL 5 Z "
                   "S3000\n3 L X+0 Y+0 R0 FMAX\n4 TOOL CALL 12 Z S800 F100\n5 END PGM P1 MM")
        << "T5:3 T12:5";
    QTest::newRow("heidenhain by name")
        << bytesOf("7 TOOL CALL \"DRILL 6\" Z S2000\n8 TOOL CALL \"drill 6\" Z")
        << "\"DRILL 6\":1,2";
    QTest::newRow("heidenhain new speed only")
        << bytesOf("5 TOOL CALL 5 Z S3000\n6 TOOL CALL Z S5000") << "T5:1";
    QTest::newRow("heidenhain TOOL DEF preselects")
        << bytesOf("5 TOOL DEF 7\n6 TOOL CALL 6 Z") << "T6:2";
    QTest::newRow("heidenhain Q parameter") << bytesOf("5 TOOL CALL Q5 Z") << "";

    // Siemens.
    QTest::newRow("siemens T D without M6")
        << bytesOf("N10 T5 D1\nN20 G0 X0\nN30 T6 D1") << "T5:1 T6:3";
    QTest::newRow("siemens T D with M6") << bytesOf("T5 D1\nM6\nT6 D1\nM6") << "T5:1 T6:3";
    QTest::newRow("siemens named") << bytesOf("T=\"DRILL 6\"\nM6\nT = \"Face Mill 50\" D1 M6")
                                   << "\"DRILL 6\":1 \"Face Mill 50\":3";
    QTest::newRow("siemens T=number") << bytesOf("T=7 M6") << "T7:1";
    QTest::newRow("siemens words that begin with T")
        << bytesOf("TRANS X10\nTRAFOOF\nT5 D1") << "T5:3";
}

void TestNcProgram::toolCalls()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, called);
    QCOMPARE(calledIn(program), called);
}

void TestNcProgram::comments_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("comment");

    QTest::newRow("same line") << bytesOf("T5 M6 (DRILL 6MM)") << 5 << "DRILL 6MM";
    QTest::newRow("same line, semicolon") << bytesOf("T5 M6 ; DRILL 6MM") << 5 << "DRILL 6MM";
    QTest::newRow("tool table at the top")
        << bytesOf("(T5 D=6. CR=0. - DRILL)\n(DRILL1)\nT5 M6") << 5 << "T5 D=6. CR=0. - DRILL";
    QTest::newRow("tool table after the call")
        << bytesOf("T5 M6\nM30\n(T5 D=6. - DRILL)") << 5 << "T5 D=6. - DRILL";
    QTest::newRow("the line before") << bytesOf("(SPOT DRILL)\nT3 M6") << 3 << "SPOT DRILL";
    QTest::newRow("a block number is no code")
        << bytesOf("N40 (FACE MILL)\nN50 T1 M6") << 1 << "FACE MILL";
    QTest::newRow("not the line before") << bytesOf("(SPOT)\nG0 X0\nT3 M6") << 3 << "";
    QTest::newRow("preselection keeps its line's comment")
        << bytesOf("T2 (BALL MILL)\nG1 X0\nM6") << 2 << "BALL MILL";
    QTest::newRow("T words of other tools") << bytesOf("(T50 - FACE)\nT5 M6") << 5 << "";
    QTest::newRow("heidenhain") << bytesOf("5 TOOL CALL 5 Z S3000 ; DRILL 6") << 5 << "DRILL 6";
    QTest::newRow("heidenhain star line")
        << bytesOf("4 * - FACE MILL\n5 TOOL CALL 5 Z") << 5 << "FACE MILL";
    QTest::newRow("siemens") << bytesOf("T5 D1 ; CENTER DRILL\nM6") << 5 << "CENTER DRILL";
    QTest::newRow("utf-8") << bytesOf("T5 M6 (\xC3\x98"
                                      "6 DRILL)")
                           << 5 << "Ø6 DRILL";
    QTest::newRow("windows-1252") << bytesOf("T5 M6 (\xD8"
                                             "6 DRILL \x96 HSS)")
                                  << 5 << "Ø6 DRILL – HSS";
}

void TestNcProgram::comments()
{
    QFETCH(QByteArray, program);
    QFETCH(int, tool);
    QFETCH(QString, comment);
    QCOMPARE(commentOf(program, tool), comment);
}

void TestNcProgram::readsFiles()
{
    QTemporaryDir dir;
    // Lines longer than a block of the reader, and a last line without a line end.
    QByteArray program = "%\nT1 M6 (FACE)\n";
    program += "G1 X1 (" + QByteArray(3 << 20, 'A') + ")\n";
    for (int i = 0; i < 50000; ++i)
        program += "G1 X" + QByteArray::number(i) + " Y0.5 F1200\n";
    program += "T2 M6\nM30\nT3 M6";
    const QString path = dir.filePath(QStringLiteral("O1.nc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(program);
    file.close();

    QList<qint64> seen;
    const NcReader::FileResult read = NcReader::readFile(path, [&](qint64 done, qint64 total) {
        seen.append(done);
        return total == program.size();
    });
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    QCOMPARE(read.lines, qint64(50006));
    QCOMPARE(read.bytes, qint64(program.size()));
    QCOMPARE(read.tools.size(), 3);
    QCOMPARE(read.tools[0].comment, QStringLiteral("FACE"));
    QCOMPARE(read.tools[1].lines, QList<qint64>{50004});
    QCOMPARE(read.tools[2].lines, QList<qint64>{50006});
    QVERIFY(seen.size() > 3);
    QCOMPARE(seen.last(), qint64(program.size()));
}

void TestNcProgram::fileProblems()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("O404.nc"));
    QVERIFY(NcReader::readFile(missing).error.contains(QStringLiteral("was not found")));
    QVERIFY(NcReader::readFile(dir.path()).error.contains(QStringLiteral("is a folder")));

    const QString binary = dir.filePath(QStringLiteral("picture.nc"));
    QFile b(binary);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    b.close();
    QVERIFY(NcReader::readFile(binary).error.contains(QStringLiteral("binary data")));

    const QString locked = dir.filePath(QStringLiteral("locked.nc"));
    QFile l(locked);
    QVERIFY(l.open(QIODevice::WriteOnly));
    l.write("T1 M6\n");
    l.close();
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QFile(locked).open(QIODevice::ReadOnly)) QSKIP("running as root: every file is readable");
    QVERIFY(NcReader::readFile(locked).error.contains(QStringLiteral("could not be read")));
}

void TestNcProgram::stopsWhenAsked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.nc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray lines = QByteArray("G1 X1 Y1\n").repeated(500000);
    file.write("T1 M6\n" + lines + "T2 M6\n");
    file.close();
    int calls = 0;
    const NcReader::FileResult read =
        NcReader::readFile(path, [&](qint64, qint64) { return ++calls < 2; });
    QVERIFY(read.cancelled);
    QVERIFY(read.error.isEmpty());
    QVERIFY(read.tools.isEmpty());
}

void TestNcProgram::comparison()
{
    // T2 twice in the list, T4 never called, T9 called but missing, a note row without a number.
    const ToolListData list = listOf({{"1", "FACE MILL 50"},
                                      {"2", "SPOT DRILL"},
                                      {"T3", "DRILL 6.8"},
                                      {"02", "SPOT DRILL AGAIN"},
                                      {"4", "TAP M8"},
                                      {"", ""},
                                      {"*", "CHECK FIXTURE"}});
    NcReader reader;
    for (const char* line : {"(T9 D=8. - DRILL 8)", "T1 M6", "T2 M6", "T3 M6", "T9 M6", "T2 M6"})
        reader.addLine(line);
    reader.finish();
    const NcCheckResult result = compareToolCalls(list, reader.tools());

    QStringList shown;
    for (const NcToolState& s : result.tools)
        shown.append(s.label + QLatin1Char(' ') + s.stateText() + QLatin1Char(' ') + s.linesText());
    QCOMPARE(shown,
             QStringList({"T1 in the list and the program 2", "T2 in the list and the program 3, 6",
                          "T3 in the list and the program 4", "T4 in the list, never called ",
                          "T9 called but not in the tool list 5", "* in the list, never called "}));
    QCOMPARE(result.tools[1].description, QStringLiteral("SPOT DRILL"));
    QCOMPARE(result.tools[4].comment, QStringLiteral("T9 D=8. - DRILL 8"));
    QCOMPARE(result.matched, 3);
    QCOMPARE(result.notInList, 1);
    QCOMPARE(result.neverCalled, 2);
    QVERIFY(result.mismatched());
    QCOMPARE(result.summary(), QStringLiteral("3 tools match. 1 tool is called but not in the "
                                              "tool list. 2 tools of the list never called."));

    // Every tool called: no mismatch.
    NcReader all;
    for (const char* line : {"T1 M6", "T2 M6", "T3 M6", "T4 M6", "T4 M6"})
        all.addLine(line);
    all.finish();
    const NcCheckResult clean =
        compareToolCalls(listOf({{"1", "A"}, {"2", "B"}, {"3", "C"}, {"4", "D"}}), all.tools());
    QVERIFY(!clean.mismatched());
    QCOMPARE(clean.summary(), QStringLiteral("4 tools match."));
    QCOMPARE(clean.tools[3].calls, qint64(2));
}

void TestNcProgram::namedCallsMatchDescriptions()
{
    const ToolListData list = listOf({{"5", "Drill  6"}, {"6", "FACE MILL 50"}});
    NcReader reader;
    reader.addLine("1 TOOL CALL \"DRILL 6\" Z S2000");
    reader.addLine("2 TOOL CALL \"BORE 20\" Z S900");
    reader.addLine("3 TOOL CALL 6 Z");
    reader.finish();
    const NcCheckResult result = compareToolCalls(list, reader.tools());
    QCOMPARE(result.tools.size(), 3);
    QCOMPARE(result.tools[0].label, QStringLiteral("T5"));
    QCOMPARE(result.tools[0].state, NcToolState::State::Matched);
    QCOMPARE(result.tools[0].lines, QList<qint64>{1});
    QCOMPARE(result.tools[1].label, QStringLiteral("T6"));
    QCOMPARE(result.tools[1].state, NcToolState::State::Matched);
    QCOMPARE(result.tools[2].label, QStringLiteral("\"BORE 20\""));
    QCOMPARE(result.tools[2].state, NcToolState::State::NotInList);
}

void TestNcProgram::programPath()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("own")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("setting")));
    for (const char* file : {"own/O1234.NC", "setting/o1234.nc", "O1234.nc"}) {
        QFile f(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString own = dir.filePath(QStringLiteral("own"));
    const QString setting = dir.filePath(QStringLiteral("setting")) + QLatin1Char('/');
    // The list's folder first, its name found in any letter case.
    QCOMPARE(ncProgramPath(QStringLiteral("o1234.nc"), own, setting, dir.path()),
             dir.filePath(QStringLiteral("own/O1234.NC")));
    // Then the folder of NC programs, then the fallback.
    QCOMPARE(ncProgramPath(QStringLiteral(" O1234.nc "), QString(), setting, dir.path()),
             dir.filePath(QStringLiteral("setting/o1234.nc")));
    QCOMPARE(ncProgramPath(QStringLiteral("O1234.nc"), QString(), QString(), dir.path()),
             dir.filePath(QStringLiteral("O1234.nc")));
    // A name with a folder of its own, and no name at all.
    const QString absolute = dir.filePath(QStringLiteral("own/O1234.NC"));
    QCOMPARE(ncProgramPath(absolute, setting, setting, QString()), absolute);
    QCOMPARE(ncProgramPath(QStringLiteral("  "), own, setting, QString()), QString());
}

QTEST_GUILESS_MAIN(TestNcProgram)
#include "tst_ncprogram.moc"
