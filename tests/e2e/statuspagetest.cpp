#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Opens the page in headless Chromium and gives the document after it has
// loaded, as the browser would show it.
class HeadlessBrowser final
{
public:
    HeadlessBrowser() : m_program(QStandardPaths::findExecutable(QStringLiteral("chromium"))) {}

    bool available() const { return !m_program.isEmpty(); }

    QString dumpDom(const QString &url)
    {
        QTemporaryDir profile; // a fresh profile: no state from any other run
        QStringList arguments{
            QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
            // The page's console, where a blocked script or style would show.
            QStringLiteral("--enable-logging=stderr"), QStringLiteral("--v=0"),
            QStringLiteral("--user-data-dir=") + profile.path(), QStringLiteral("--dump-dom"), url};
        // Chromium's sandbox refuses to run as root; as anyone else it stays on.
        if (::geteuid() == 0)
            arguments.prepend(QStringLiteral("--no-sandbox"));
        QProcess browser;
        browser.start(m_program, arguments);
        if (!browser.waitForFinished(60000)) {
            browser.kill();
            browser.waitForFinished();
            return {};
        }
        m_log = QString::fromUtf8(browser.readAllStandardError());
        return QString::fromUtf8(browser.readAllStandardOutput());
    }

    // What the browser logged while it showed the last page.
    const QString &log() const { return m_log; }

private:
    QString m_program;
    QString m_log;
};

// The row of the slot in the page, "" when there is none.
QString slotRow(const QString &dom, int slot)
{
    const qsizetype start = dom.indexOf(QStringLiteral("<tr id=\"slot-%1\">").arg(slot));
    if (start < 0)
        return {};
    const qsizetype end = dom.indexOf(QStringLiteral("</tr>"), start);
    return dom.mid(start, end - start);
}

} // namespace

class StatusPageTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The token file goes into the configuration folder: a fresh one.
        QVERIFY(m_config.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void cleanupTestCase()
    {
        if (m_oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // The operator's view: the page, opened in a real browser, shows a slot
    // turn ONLINE once its owner logs it in from the world.
    void browserSeesASlotComeOnline()
    {
        HeadlessBrowser browser;
        if (!browser.available())
            QSKIP(
                "chromium is not installed (Debian package chromium): the page was not opened in a browser");

        TestUniverse universe(e2eUniverseConfig());
        QVERIFY(universe.port() != 0);
        TestFleet fleet({slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Relay1"),
                                QStringLiteral("Alpha"), QStringLiteral("Near Alpha"), universe.port()),
                         slotIn(2, 1002, QStringLiteral("bob-priv"), QStringLiteral("Relay<2>"),
                                QStringLiteral("Beta"), QStringLiteral("Near Beta"), universe.port())},
                        {QStringLiteral("--login"), QStringLiteral("1"), QStringLiteral("--status-listen"),
                         QStringLiteral("127.0.0.1:0")});
        // Standard error is a pipe here, not a terminal: the line names the
        // token's file rather than carrying the token.
        const QString line = fleet.program().lineStartingWith(QStringLiteral("status: page "));
        QVERIFY2(!line.isEmpty(), qPrintable(fleet.program().lines().join(u'\n')));
        const QRegularExpressionMatch parts =
            QRegularExpression(
                QStringLiteral("^status: page (http://127\\.0\\.0\\.1:\\d+/) \\(token in (.+)\\)$"))
                .match(line);
        QVERIFY2(parts.hasMatch(), qPrintable(line));
        QVERIFY(parts.captured(2).startsWith(m_config.path()));
        QFile tokenFile(parts.captured(2));
        QVERIFY(tokenFile.open(QIODevice::ReadOnly));
        const QString token = QString::fromLatin1(tokenFile.readAll().trimmed());
        QCOMPARE(token.size(), 32);
        QVERIFY(!fleet.program().lines().join(u'\n').contains(token));
        const QString url = parts.captured(1) + QStringLiteral("?token=") + token;
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 1 ONLINE")));

        QString dom = browser.dumpDom(url);
        QVERIFY2(dom.contains(QStringLiteral("TeVo PhoneBot")), qPrintable(dom));
        QVERIFY(slotRow(dom, 1).contains(QStringLiteral(">ONLINE<")));
        QVERIFY(slotRow(dom, 2).contains(QStringLiteral(">OFFLINE<")));
        QVERIFY(slotRow(dom, 2).contains(QStringLiteral("Relay&lt;2&gt;")));
        // Each slot's hour is drawn inline, and the page's policy, which
        // allows no script and nothing fetched, blocked nothing of it.
        QVERIFY(slotRow(dom, 1).contains(QStringLiteral("<svg class=\"chart\"")));
        QVERIFY(slotRow(dom, 2).contains(QStringLiteral("<svg class=\"chart\"")));
        QVERIFY2(!browser.log().contains(QStringLiteral("Content Security Policy")),
                 qPrintable(browser.log()));

        // Ann owns slot 1's citizen number and stands near its bot.
        PersonClient ann;
        QVERIFY(ann.join(universe.port(), 1001, QStringLiteral("ann-pw"), QStringLiteral("Alpha")));
        QVERIFY(!ann.waitForEvent(QStringLiteral("avatar_add"),
                                  [](const QJsonObject &e) {
                                      return e.value(QStringLiteral("name")).toString() ==
                                             QStringLiteral("[Relay1]");
                                  })
                     .isEmpty());
        // The bot has her in its roster once it answers her.
        ann.say(QStringLiteral("#version"));
        QVERIFY(
            !ann.waitForEvent(
                    QStringLiteral("chat"),
                    [](const QJsonObject &e) {
                        return e.value(QStringLiteral("text")).toString().startsWith(QStringLiteral("I am"));
                    })
                 .isEmpty());
        ann.say(QStringLiteral("#login_2"));
        QVERIFY(fleet.program().waitForLine(QStringLiteral("status: slot 2 ONLINE")));

        // The page may be up to a second old; a reload shows the change.
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return slotRow(dom = browser.dumpDom(url), 2).contains(QStringLiteral(">ONLINE<")); },
                30000),
            qPrintable(slotRow(dom, 2)));
        QVERIFY(slotRow(dom, 1).contains(QStringLiteral("Ann")));

        // Without the token the browser sees no slot, only how to pass it.
        const QString refused = browser.dumpDom(parts.captured(1));
        QVERIFY2(refused.contains(QStringLiteral("This status page needs its token")), qPrintable(refused));
        QVERIFY(refused.contains(QStringLiteral("?token=TOKEN")));
        QVERIFY(slotRow(refused, 1).isEmpty());
        QVERIFY(!refused.contains(token));
        QCOMPARE(fleet.program().terminate(), 0);
    }

    // Each refusal ends the program before any bot logs in, with the reason.
    void statusOptionsAreChecked_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("reason");
        QTest::newRow("public without listen")
            << QStringList{QStringLiteral("--status-public")} << QStringLiteral("--status-public goes with");
        QTest::newRow("not loopback")
            << QStringList{QStringLiteral("--status-listen"), QStringLiteral("0.0.0.0:0")}
            << QStringLiteral("add --status-public");
        QTest::newRow("host name") << QStringList{QStringLiteral("--status-listen"),
                                                  QStringLiteral("localhost:80")}
                                   << QStringLiteral("numeric address");
    }
    void statusOptionsAreChecked()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, reason);
        TestFleet fleet({}, arguments);
        QVERIFY(fleet.program().process().waitForFinished(10000));
        QCOMPARE(fleet.program().process().exitCode(), 2);
        QVERIFY2(!fleet.program().lineStartingWith(QStringLiteral("tevo-phonebot: "), 1000).isEmpty(),
                 qPrintable(fleet.program().lines().join(u'\n')));
        QVERIFY(fleet.program().lineStartingWith(QStringLiteral("tevo-phonebot: ")).contains(reason));
    }

    void aTokenFileOthersMayReadIsRefused()
    {
        QTemporaryDir config;
        const QString folder = config.filePath(QStringLiteral("TeVo PhoneBot"));
        QVERIFY(QDir().mkpath(folder));
        QFile token(folder + QStringLiteral("/status-page.token"));
        QVERIFY(token.open(QIODevice::WriteOnly));
        token.write("0123456789abcdef0123456789abcdef\n");
        token.close();
        QVERIFY(
            token.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        TestFleet fleet({}, {QStringLiteral("--status-listen"), QStringLiteral("127.0.0.1:0")});
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QVERIFY(fleet.program().process().waitForFinished(10000));
        QCOMPARE(fleet.program().process().exitCode(), 2);
        QVERIFY(fleet.program()
                    .lineStartingWith(QStringLiteral("tevo-phonebot: "))
                    .contains(QStringLiteral("may be read by others")));
    }

private:
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};

TEVO_TEST_CLASS(StatusPageTest)
#include "statuspagetest.moc"
