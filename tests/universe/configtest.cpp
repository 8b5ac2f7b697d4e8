/*
 * Checks how UniverseConfig turns JSON into a configuration: which defaults fill gaps, which
 * limits are read, and which place in the document a fault message begins with. Most cases call
 * fromJson or fromFile directly, where a result that tests false together with a text in error
 * means the input was refused. The odd-file cases start the real server binary instead and compare
 * its exit code and standard error. Qt Test runs each function ending in _data first and then
 * calls its namesake once per row.
 */
#include "oddfiles.h"
#include "testregistry.h"
#include "universe/universeconfig.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class ConfigTest final : public QObject
{
    Q_OBJECT

private slots:
    void defaultsFillOptionalFields()
    {
        QString error;
        const auto config = UniverseConfig::fromJson(
            R"({"citizens":[{"number":5,"name":"Eve","password":"p"}],"worlds":[{"name":"W"}]})", &error);
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->universe, QStringLiteral("Local"));
        QCOMPARE(config->firstSession, 1);
        // Absent optional fields must test false here, so a default that counts as set would break
        // these three checks.
        QVERIFY(!config->citizen(5)->privilegePassword);
        QVERIFY(!config->citizen(5)->admin);
        QVERIFY(!config->world(QStringLiteral("W"))->capacity);
        // A lookup that finds nothing tests false too. World names are compared with their case:
        // "w" does not find "W".
        QVERIFY(!config->citizen(6));
        QVERIFY(!config->world(QStringLiteral("w")));
        // The document has no limits object at all, so these four figures are pure defaults.
        // Whoever changes a default has to change it here as well.
        QCOMPARE(config->limits.maxConnections, 10000);
        QCOMPARE(config->limits.loginTimeoutS, 30.0);
        QCOMPARE(config->limits.botRequestBurst, 40000.0);
        QCOMPARE(config->limits.enterBurst, 10.0);
    }

    void limitsAreRead()
    {
        QString error;
        // Empty citizen and world lists are accepted, and so is a key in limits that nobody knows;
        // only a missing list is a fault, as the rows "no citizens" and "no worlds" show.
        const auto config = UniverseConfig::fromJson(
            R"({"citizens":[],"worlds":[],"limits":{"max_connections":5,"partial_line_timeout_s":0.25,
                "person_chat_per_second":0.5,"unknown":1}})",
            &error);
        QVERIFY2(config, qPrintable(error));
        QCOMPARE(config->limits.maxConnections, 5);
        QCOMPARE(config->limits.partialLineTimeoutS, 0.25);
        QCOMPARE(config->limits.personChatPerSecond, 0.5);
        // Giving some limits leaves the others at their defaults: login_failures is not in the
        // document and still reads 5.
        QCOMPARE(config->limits.loginFailures, 5);
    }

    void shippedExampleLoads()
    {
        QString error;
        const auto config =
            UniverseConfig::fromFile(QStringLiteral(TEVO_SOURCE_DIR "/config/universe-example.json"), &error);
        QVERIFY2(config, qPrintable(error));
        // This ties the test to the shipped example: adding or removing a world there means
        // changing this count.
        QCOMPARE(config->worlds.size(), 3);
        QVERIFY(std::any_of(config->citizens.begin(), config->citizens.end(),
                            [](const CitizenConfig &c) { return c.admin; }));
    }

    void faultsAreNamed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("where");
        // Two valid halves of a document. A row replaces or drops one of them, so the fault it
        // describes is the only one present.
        const QByteArray worlds = R"("worlds":[{"name":"W"}])";
        const QByteArray citizens = R"("citizens":[{"number":5,"name":"Eve","password":"p"}])";
        QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("offset");
        QTest::newRow("not an object") << QByteArray("[]") << QStringLiteral("top level");
        QTest::newRow("no citizens") << "{" + worlds + "}" << QStringLiteral("citizens");
        QTest::newRow("no worlds") << "{" + citizens + "}" << QStringLiteral("worlds");
        QTest::newRow("number as string")
            << R"({"citizens":[{"number":"5","name":"E","password":"p"}],)" + worlds + "}"
            << QStringLiteral("citizens[0].number");
        // 3000000000 would fit an unsigned 32-bit number but is above 2147483647, the signed
        // maximum, and must be refused rather than wrapped to a negative number.
        QTest::newRow("number too big")
            << R"({"citizens":[{"number":3000000000,"name":"E","password":"p"}],)" + worlds + "}"
            << QStringLiteral("citizens[0].number");
        QTest::newRow("no password") << R"({"citizens":[{"number":5,"name":"E"}],)" + worlds + "}"
                                     << QStringLiteral("citizens[0].password");
        QTest::newRow("bracketed name")
            << R"({"citizens":[{"number":5,"name":"[E]","password":"p"}],)" + worlds + "}"
            << QStringLiteral("citizens[0].name");
        // With a duplicate, the later entry is the one blamed: index 1, counted from zero, not
        // index 0.
        QTest::newRow("citizen twice")
            << R"({"citizens":[{"number":5,"name":"E","password":"p"},{"number":5,"name":"F","password":"q"}],)" +
                   worlds + "}"
            << QStringLiteral("citizens[1].number");
        QTest::newRow("admin as string")
            << R"({"citizens":[{"number":5,"name":"E","password":"p","admin":"yes"}],)" + worlds + "}"
            << QStringLiteral("citizens[0].admin");
        QTest::newRow("world twice") << "{" + citizens + R"(,"worlds":[{"name":"W"},{"name":"W"}]})"
                                     << QStringLiteral("worlds[1].name");
        QTest::newRow("negative capacity") << "{" + citizens + R"(,"worlds":[{"name":"W","capacity":-1}]})"
                                           << QStringLiteral("worlds[0].capacity");
        // Left open after the first world, so each row adds the second one and closes the array
        // and the object. The first world has a hearing radius of 0: were zero refused, the
        // message would start with worlds[0] and the rows would fail.
        const QByteArray twoWorlds = "{" + citizens + R"(,"worlds":[{"name":"V","hearing_radius":0},)";
        QTest::newRow("negative hearing radius") << twoWorlds + R"({"name":"W","hearing_radius":-1}]})"
                                                 << QStringLiteral("worlds[1].hearing_radius");
        // One more than 2147483647, the smallest whole number that no longer fits.
        QTest::newRow("hearing radius beyond 32 bits")
            << twoWorlds + R"({"name":"W","hearing_radius":2147483648}]})"
            << QStringLiteral("worlds[1].hearing_radius");
        QTest::newRow("fraction of a view radius")
            << twoWorlds + R"({"name":"W","view_radius":2.5}]})" << QStringLiteral("worlds[1].view_radius");
        QTest::newRow("view radius as string") << twoWorlds + R"({"name":"W","view_radius":"2000"}]})"
                                               << QStringLiteral("worlds[1].view_radius");
        QTest::newRow("banned not numbers") << "{" + citizens + R"(,"worlds":[{"name":"W","banned":["x"]}]})"
                                            << QStringLiteral("worlds[0].banned[0]");
        // A valid document without its closing brace; each row adds its limits object and the
        // brace.
        const QByteArray base = "{" + citizens + "," + worlds;
        QTest::newRow("limits not an object") << base + R"(,"limits":[]})" << QStringLiteral("limits");
        QTest::newRow("rate zero") << base + R"(,"limits":{"requests_per_second":0}})"
                                   << QStringLiteral("limits.requests_per_second");
        QTest::newRow("timeout negative")
            << base + R"(,"limits":{"login_timeout_s":-1}})" << QStringLiteral("limits.login_timeout_s");
        QTest::newRow("burst as string")
            << base + R"(,"limits":{"enter_burst":"10"}})" << QStringLiteral("limits.enter_burst");
        QTest::newRow("fraction of a connection")
            << base + R"(,"limits":{"max_connections":1.5}})" << QStringLiteral("limits.max_connections");
        QTest::newRow("failures beyond 32 bits") << base + R"(,"limits":{"login_failures":3000000000}})"
                                                 << QStringLiteral("limits.login_failures");
        QTest::newRow("first_session zero")
            << "{" + citizens + "," + worlds + R"(,"first_session":0})" << QStringLiteral("first_session");
    }
    void faultsAreNamed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, where);
        QString error;
        QVERIFY(!UniverseConfig::fromJson(json, &error));
        // Only the beginning is compared, so the explanation after the place can be reworded
        // freely.
        QVERIFY2(error.startsWith(where), qPrintable(error));
    }

    void missingFileIsAnError()
    {
        // The folder exists and is empty, so the file itself is all that is missing.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("none.json"));
        QString error;
        QVERIFY(!UniverseConfig::fromFile(path, &error));
        QVERIFY2(error.startsWith(path), qPrintable(error));
    }

    // Anything but a regular file of at most 16 MiB is refused by name
    // before a byte is read: /dev/zero was read without end until the
    // allocation failed, and a FIFO held the server before it listened.
    void oddConfigFilesExitTwo_data()
    {
        // The kind is either a key of the table in the test below or, as with /dev/zero, a path to
        // be used as it stands.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("/dev/zero itself")
            << QStringLiteral("/dev/zero") << QStringLiteral("it is not a regular file");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("it is not a regular file");
        QTest::newRow("device") << QStringLiteral("device") << QStringLiteral("it is not a regular file");
        QTest::newRow("link to /dev/zero")
            << QStringLiteral("link to device") << QStringLiteral("it is not a regular file");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("it is a folder");
        // 16 * 1024 * 1024 = 16777216. The number is written out in the expected text, so it has
        // to follow UniverseConfig::MaxFileBytes.
        QTest::newRow("one byte over 16 MiB")
            << QStringLiteral("oversized") << QStringLiteral("it is larger than 16777216 bytes");
    }
    void oddConfigFilesExitTwo()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("universe.json"));
        const QHash<QString, OddFile> odd{{QStringLiteral("fifo"), OddFile::Fifo},
                                          {QStringLiteral("device"), OddFile::Device},
                                          {QStringLiteral("link to device"), OddFile::LinkToDevice},
                                          {QStringLiteral("folder"), OddFile::Folder},
                                          {QStringLiteral("oversized"), OddFile::Oversized}};
        if (odd.contains(kind)) {
            // An empty string means the file was made; otherwise the text tells what went wrong
            // and becomes the failure message.
            const QString made = makeOddFile(path, odd.value(kind), UniverseConfig::MaxFileBytes);
            QVERIFY2(made.isEmpty(), qPrintable(made));
        } else {
            path = kind;
        }
        QProcess server;
        // Port 0 lets the system pick a free one, so the test cannot collide with another server.
        server.start(
            QStringLiteral(TEVO_UNIVERSE_BIN),
            {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--config"), path});
        // A server that accepted the file, or hung while reading it, would still be running after
        // ten seconds and fail here.
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 2);
        // The whole of standard error is compared, so one extra line of output fails the row.
        // Passing both values to a single arg call keeps a percent sign in the path from being
        // taken for a place marker.
        QCOMPARE(server.readAllStandardError(),
                 QStringLiteral("tevo-universe: cannot use the configuration: %1: %2\n")
                     .arg(path, reason)
                     .toUtf8());
    }

    // A link to a regular configuration is that configuration.
    void linkToConfigurationIsFollowed()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("universe.json"));
        QFile example(QStringLiteral(TEVO_SOURCE_DIR "/config/universe-example.json"));
        QVERIFY(example.open(QIODevice::ReadOnly));
        const QString made = makeOddFile(path, OddFile::LinkToFile, 0, example.readAll());
        QVERIFY2(made.isEmpty(), qPrintable(made));
        QString error;
        QVERIFY2(UniverseConfig::fromFile(path, &error), qPrintable(error));
    }
};

TEVO_TEST_CLASS(ConfigTest)
#include "configtest.moc"
