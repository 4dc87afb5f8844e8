// Where the program's own files live: the portable and the installed layout.
#include "data/AppLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using corvane::AppLayout;

class TestAppLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void kind_data();
    void kind();
    void folders();
    void deliveredFiles();
    void liesIn_data();
    void liesIn();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString& name) const { return m_dir->filePath(name); }
    void touch(const QString& name) const
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
};

void TestAppLayout::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", path("home/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", path("home/data").toLocal8Bit());
}

void TestAppLayout::cleanup()
{
    // A folder made read-only by a test is given back before it goes.
    QFile::setPermissions(path("opt/corvane"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestAppLayout::kind_data()
{
    QTest::addColumn<QStringList>("files"); // made below the temporary folder
    QTest::addColumn<QString>("program");   // the program folder
    QTest::addColumn<bool>("readOnly");     // the program folder may not be written
    QTest::addColumn<bool>("installed");

    QTest::newRow("a build: writable, no installation")
        << QStringList{"build/corvane"} << "build" << false << false;
    QTest::newRow("a prefix: share/corvane beside bin")
        << QStringList{"prefix/bin/corvane", "prefix/share/corvane/Corvane.qr2"} << "prefix/bin"
        << false << true;
    QTest::newRow("a prefix with corvane.ini beside the program")
        << QStringList{"prefix/bin/corvane", "prefix/bin/CORVANE.INI",
                       "prefix/share/corvane/Corvane.qr2"}
        << "prefix/bin" << false << false;
    QTest::newRow("a read-only folder of its own")
        << QStringList{"opt/corvane/corvane"} << "opt/corvane" << true << true;
    QTest::newRow("a read-only folder holding corvane.ini")
        << QStringList{"opt/corvane/corvane", "opt/corvane/corvane.ini"} << "opt/corvane" << true
        << false;
}

void TestAppLayout::kind()
{
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(bool, readOnly);
    QFETCH(bool, installed);
    for (const QString& file : files)
        touch(file);
    if (readOnly) {
        if (::geteuid() == 0)
            QSKIP("root may write to any folder: a read-only folder cannot be made");
        QVERIFY(QFile::setPermissions(path(program), QFile::ReadOwner | QFile::ExeOwner));
    }
    const AppLayout layout(path(program));
    QCOMPARE(layout.isInstalled(), installed);
    QCOMPARE(layout.programFolder(), path(program) + QLatin1Char('/'));
}

void TestAppLayout::folders()
{
    touch("prefix/bin/corvane");
    touch("prefix/share/corvane/Corvane.qr2");
    touch("build/corvane");

    const AppLayout installed(path("prefix/bin/"));
    QVERIFY(installed.isInstalled());
    QCOMPARE(installed.configFolder(), path("home/config/corvane/"));
    QCOMPARE(installed.settingsFolder(), path("home/data/corvane/"));
    QCOMPARE(installed.layoutCheckFolder(), path("home/data/corvane/"));
    QCOMPARE(installed.deliveredFolder(), path("prefix/share/corvane/"));

    const AppLayout portable(path("build"));
    QVERIFY(!portable.isInstalled());
    QCOMPARE(portable.configFolder(), path("build/"));
    QCOMPARE(portable.settingsFolder(), QString()); // the working directory
    QCOMPARE(portable.layoutCheckFolder(), path("build/"));

    // Without the XDG variables, the folders below the home folder.
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(AppLayout::userConfigFolder(), QDir::homePath() + "/.config/corvane/");
    QCOMPARE(AppLayout::userDataFolder(), QDir::homePath() + "/.local/share/corvane/");
}

void TestAppLayout::deliveredFiles()
{
    touch("prefix/bin/corvane");
    touch("prefix/share/corvane/Corvane.qch");
    touch("prefix/share/corvane/qrduser.qch");
    touch("prefix/bin/QRDUSER.QCH");
    const QString bin = path("prefix/bin/");
    // Beside the program first, in any letter case; then the installed data folder.
    QCOMPARE(AppLayout::findDeliveredFile(bin, "qrduser.qch"), bin + "QRDUSER.QCH");
    QCOMPARE(AppLayout::findDeliveredFile(bin, "corvane.qch"),
             path("prefix/share/corvane/Corvane.qch"));
    QCOMPARE(AppLayout::findDeliveredFile(bin, "missing.qch"), bin + "missing.qch");
}

void TestAppLayout::liesIn_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("inside");
    QTest::newRow("a delivered template") << "prefix/share/corvane/Corvane.qr2" << true;
    QTest::newRow("a new file there") << "prefix/share/corvane/new.qr2" << true;
    QTest::newRow("through ..") << "prefix/bin/../share/corvane/Corvane.qr2" << true;
    QTest::newRow("beside the program") << "prefix/bin/Corvane.qr2" << false;
    QTest::newRow("a folder named alike") << "prefix/share/corvane2/Corvane.qr2" << false;
    QTest::newRow("a missing folder") << "nowhere/Corvane.qr2" << false;
}

void TestAppLayout::liesIn()
{
    QFETCH(QString, file);
    QFETCH(bool, inside);
    touch("prefix/bin/corvane");
    touch("prefix/share/corvane/Corvane.qr2");
    touch("prefix/share/corvane2/Corvane.qr2");
    QCOMPARE(AppLayout::liesIn(path(file), path("prefix/share/corvane/")), inside);
    QVERIFY(!AppLayout::liesIn(path(file), path("nowhere/")));
}

QTEST_GUILESS_MAIN(TestAppLayout)
#include "tst_applayout.moc"
