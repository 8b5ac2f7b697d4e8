#include "fleet/fleetlimits.h"
#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Privilege passwords no other text of a run could hold by chance.
const QString KeeperSecret = u"Kp-7f3a-priv-\u00e9t\u00e9"_s; // given on standard input
const QString GateSecret = u"Gt-91c2-priv"_s;                 // given with --set
const QString WrongSecret = u"Wr-55d0-priv"_s;                // refused by the universe

QByteArray secretsUniverse()
{
    return QStringLiteral(R"({
  "universe": "Secrets",
  "first_session": 41000,
  "citizens": [
    {"number": 1001, "name": "Ann", "password": "ann-pw", "privilege_password": "%1"},
    {"number": 1002, "name": "Bob", "password": "bob-pw", "privilege_password": "%2"},
    {"number": 1003, "name": "Cleo", "password": "cleo-pw", "privilege_password": "cleo-priv"},
    {"number": 1004, "name": "Dan", "password": "dan-pw"}
  ],
  "worlds": [{"name": "Alpha"}, {"name": "Beta"}]
})")
        .arg(KeeperSecret, GateSecret)
        .toUtf8();
}

using Finished = FinishedProgram;

// Runs one settings command to its end; stdin is written and closed.
Finished runPhonebot(const QStringList &arguments, const QByteArray &input = {})
{
    return runToEnd(QStringLiteral(TEVO_PHONEBOT_BIN), arguments, input);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every spelling a secret could leak in: as typed, in the locale's bytes
// and in Latin-1.
QList<QByteArray> spellings(const QString &secret)
{
    return {secret.toUtf8(), secret.toLatin1(), secret.toUtf8().toBase64(), secret.toUtf8().toHex()};
}
} // namespace

// Sets up slots from nothing with the settings commands, logs them in,
// chats, and then searches everything the program wrote, to standard
// output, standard error and into files, for the privilege passwords.
class SettingsSecretsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The key file goes into a folder of the test's own.
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    }
    void cleanupTestCase()
    {
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    void passwordsNeverLeaveTheSettingsFileInClear()
    {
        TestUniverse universe(secretsUniverse());
        QVERIFY(universe.port() != 0);
        QTemporaryDir data;
        const QString dir = data.path();
        const QString settings = QDir(dir).filePath(u"Settings.ini"_s);
        const QString port = QString::number(universe.port());
        QList<Finished> outputs;

        // Three slots from nothing; slot 2's password on the command line.
        QStringList set{u"--data-dir"_s, dir};
        const QStringList slotDetails[] = {
            {u"1001"_s, u"Keeper"_s, u"Alpha"_s, u"near the gate"_s},
            {u"1002"_s, u"Gate"_s, u"Beta"_s, u"by the bridge"_s},
            {u"1003"_s, u"Stray"_s, u"Alpha"_s, u"nowhere"_s},
        };
        for (int slot = 1; slot <= 3; ++slot) {
            const QStringList &d = slotDetails[slot - 1];
            for (const QString &field :
                 {u"citizen="_s + d[0], u"name="_s + d[1], u"world="_s + d[2], u"coords=1N 1W"_s,
                  u"avatar=1"_s, u"location="_s + d[3], u"universe=127.0.0.1"_s, u"port="_s + port})
                set << u"--set"_s << u"%1.%2"_s.arg(slot).arg(field);
        }
        set << u"--set"_s << u"2.password="_s + GateSecret << u"--set"_s << u"3.password="_s + WrongSecret
            << u"--set"_s << u"welcome=Hi # all"_s;
        outputs << runPhonebot(set);
        QCOMPARE(outputs.last().exitCode, 0);
        QVERIFY(outputs.last().out.contains("slot 2 password: set\n"));
        QVERIFY(outputs.last().out.contains("slot 1 name: \"Keeper\"\n"));

        outputs << runPhonebot({u"--data-dir"_s, dir, u"--password-stdin"_s, u"1"_s},
                               KeeperSecret.toUtf8() + "\n");
        QCOMPARE(outputs.last().exitCode, 0);
        QCOMPARE(outputs.last().out, QByteArray("slot 1 password: set\n"));

        // Bad input changes nothing.
        const QByteArray saved = readFile(settings);
        for (const QStringList &bad :
             {QStringList{u"--set"_s, u"%1.name=X"_s.arg(FleetLimits::SlotCount + 1)},
              QStringList{u"--set"_s, u"1.nick=X"_s}, QStringList{u"--set"_s, u"1.name=A\nB"_s},
              QStringList{u"--set"_s, u"1.name=Y"_s, u"--set"_s, u"0.port=1"_s},
              QStringList{u"--password-stdin"_s, u"x"_s}}) {
            outputs << runPhonebot(QStringList{u"--data-dir"_s, dir} + bad);
            QCOMPARE(outputs.last().exitCode, 2);
            QVERIFY(outputs.last().err.startsWith("tevo-phonebot: "));
        }
        QCOMPARE(readFile(settings), saved);

        outputs << runPhonebot({u"--data-dir"_s, dir, u"--show"_s});
        QCOMPARE(outputs.last().exitCode, 0);
        const QList<QByteArray> table = outputs.last().out.split('\n');
        QCOMPARE(table.size(), 1 + FleetLimits::SlotCount + 1 + 1);
        QCOMPARE(table.at(1).simplified(),
                 (u"1 1001 set Keeper Alpha 1N 1W 1 near the gate 127.0.0.1 "_s + port).toUtf8());
        QCOMPARE(table.at(4).simplified(), QByteArray("4 empty"));
        QCOMPARE(table.at(FleetLimits::SlotCount + 1), QByteArray("welcome: \"Hi # all\""));

        // The bots log in with the passwords they were given; the third is
        // refused by the universe and says so without its password.
        PersonClient alpha;
        PersonClient beta;
        QVERIFY(alpha.join(universe.port(), 1004, u"dan-pw"_s, u"Alpha"_s));
        QVERIFY(beta.join(universe.port(), 1002, u"bob-pw"_s, u"Beta"_s));
        RunningProgram fleet(
            QStringLiteral(TEVO_PHONEBOT_BIN),
            {u"--headless"_s, u"--data-dir"_s, dir, u"--login"_s, u"all"_s, u"--log"_s, u"both"_s});
        QVERIFY(fleet.waitForLine(u"status: slot 1 ONLINE"_s));
        QVERIFY(fleet.waitForLine(u"status: slot 2 ONLINE"_s));
        QVERIFY(!fleet.lineStartingWith(u"message: Login failed. Error: "_s).isEmpty());
        alpha.say(u"hello from Alpha"_s);
        QVERIFY(beta.waitForChat(u"say"_s, u"[Gate]"_s, u"Dan:      hello from Alpha"_s));
        alpha.say(u"#status"_s);
        QVERIFY(alpha.syncWithBot(u"[Keeper]"_s));
        QCOMPARE(fleet.terminate(), 0);
        Finished run;
        run.exitCode = 0;
        run.err = fleet.lines().join(u'\n').toUtf8();
        run.out = fleet.standardOutput();
        outputs << run;

        // Apply writes nothing in clear, and nothing the program wrote,
        // said or printed holds a password.
        outputs << runPhonebot({u"--data-dir"_s, dir, u"--apply"_s});
        QCOMPARE(outputs.last().exitCode, 0);
        QByteArray everything;
        for (const Finished &output : outputs)
            everything += output.out + output.err;
        for (const PersonClient *person : {&alpha, &beta})
            for (const QString &type : {u"say"_s, u"whisper"_s})
                everything += person->chatTexts(type).join(u'\n').toUtf8();
        QStringList written;
        for (const QString &root : {dir, m_config.path()}) {
            QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                written << files.next();
                everything += readFile(written.last());
            }
        }
        QVERIFY2(written.contains(QDir(dir).filePath(u"Logs/CompiledLog.txt"_s)),
                 qPrintable(written.join(u' ')));
        QVERIFY(everything.contains("hello from Alpha")); // the search sees what was written
        for (const QString &secret : {KeeperSecret, GateSecret, WrongSecret})
            for (const QByteArray &spelling : spellings(secret))
                QVERIFY2(!everything.contains(spelling), spelling.constData());
    }

private:
    QTemporaryDir m_config;
    QByteArray m_savedConfig;
};

TEVO_TEST_CLASS(SettingsSecretsTest)
#include "settingssecretstest.moc"
