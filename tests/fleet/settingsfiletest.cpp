#include "fleetfixture.h"
#include "testregistry.h"

#include "fleet/settingslayout.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Every stored value of every slot, odd ones included, and the status
// column set so that a save that stored it would show.
void fillOddValues(FleetState &state)
{
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        if (slot % 7 == 0)
            continue; // left empty: nine empty lines
        for (int column : SettingsLayout::ColumnOfLine)
            state.Details.setCell(slot, column, u"s%1c%2"_s.arg(slot).arg(column));
    }
    state.Details.setCell(1, DetailColumn::BotName, u"  Zo\u00eb  "_s);
    state.Details.setCell(2, DetailColumn::World, u" "_s);
    state.Details.setCell(3, DetailColumn::LocationDescription, u"#who \u00e9t\u00e9 # "_s);
    state.Details.setCell(4, DetailColumn::PrivilegePassword, u" pass word "_s);
    state.Details.setCell(5, DetailColumn::Status, StatusOnline);
    state.WelcomeMessage = u" Welcome! Say #help for \u00fcber-commands. "_s;
}
} // namespace

class SettingsFileTest final : public QObject
{
    Q_OBJECT

private slots:
    void applyThenLoadBringsBackEveryValue()
    {
        FleetFixture saved;
        fillOddValues(saved.state());
        saved.fleet->cmdApply_Click();
        QVERIFY(saved.notifier.messages.isEmpty());

        const QByteArray bytes = readFile(saved.fleet->dataPath(u"Settings.ini"_s));
        QCOMPARE(bytes.count("\r\n"), SettingsLayout::LineCount);
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count('\n'), SettingsLayout::LineCount);
        const QList<QByteArray> lines = bytes.split('\n');
        QCOMPARE(lines.at(0), QByteArray("s1c1\r"));
        QCOMPARE(lines.at(2), QByteArray("  Zo\xc3\xab  \r"));
        QCOMPARE(lines.at(6), QByteArray("s1c8\r")); // the status column is skipped
        QCOMPARE(lines.at(9 * 6), QByteArray("\r")); // slot 7 is empty
        QCOMPARE(lines.at(450), QByteArray(" Welcome! Say #help for \xc3\xbc"
                                           "ber-commands. \r"));

        FleetFixture loaded;
        QVERIFY(
            QFile::copy(saved.fleet->dataPath(u"Settings.ini"_s), loaded.fleet->dataPath(u"Settings.ini"_s)));
        loaded.fleet->Form_Load();
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
            for (int column : SettingsLayout::ColumnOfLine)
                QCOMPARE(loaded.state().Details.cell(slot, column), saved.state().Details.cell(slot, column));
            QCOMPARE(loaded.state().Details.cell(slot, DetailColumn::Status), StatusOffline);
        }
        QCOMPARE(loaded.state().WelcomeMessage, saved.state().WelcomeMessage);
        QVERIFY(loaded.notifier.messages.isEmpty());
        QVERIFY(loaded.notifier.notes.isEmpty());
    }

    // The old file stays byte for byte whenever the new one cannot be
    // written whole; the values stay in memory and the operator is told once.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("disk full") << u"full"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
    }
    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, how);
        if (how == u"read-only"_s && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        FleetFixture f;
        const QString path = f.fleet->dataPath(u"Settings.ini"_s);
        const QByteArray old = QByteArray("old\r\n").repeated(451);
        writeFile(path, old);
        fillOddValues(f.state());

        struct rlimit saved = {};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const auto restore = [&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            QFile::setPermissions(f.dataDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        const auto guard = qScopeGuard(restore);
        if (how == u"full"_s) {
            // A file size limit fails the write as a full disk does.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit small = saved;
            small.rlim_cur = 100;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            QVERIFY(QFile::setPermissions(f.dataDir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        f.fleet->cmdApply_Click();
        restore();

        QCOMPARE(readFile(path), old);
        QCOMPARE(f.notifier.messages.size(), 1);
        QVERIFY(
            f.notifier.messages.at(0).startsWith(u"The settings could not be saved to "_s + path + u" ("_s));
        QCOMPARE(f.state().Details.cell(1, DetailColumn::BotName), u"  Zo\u00eb  "_s);
        QCOMPARE(QDir(f.dataDir.path()).entryList(QDir::Files), QStringList{u"Settings.ini"_s});
    }
};

TEVO_TEST_CLASS(SettingsFileTest)
#include "settingsfiletest.moc"
