#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QTest>

#include <memory>

namespace {
const QString Bot1 = QStringLiteral("[Bounds1]");
const QString Bot2 = QStringLiteral("[Bounds2]");
} // namespace

// What anyone may send a fleet stays bounded: Dan, who owns no slot and
// stands near the first bot in Alpha, and Cleo near the second in Beta.
class RelayBoundsTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_universe = std::make_unique<TestUniverse>(e2eUniverseConfig());
        QVERIFY(m_universe->port() != 0);
        const quint16 port = m_universe->port();
        m_fleet = std::make_unique<TestFleet>(
            QList<SlotSettings>{slotIn(1, 1001, QStringLiteral("ann-priv"), QStringLiteral("Bounds1"),
                                       QStringLiteral("Alpha"), QStringLiteral("Alpha plaza"), port),
                                slotIn(2, 1001, QStringLiteral("ann-priv"), QStringLiteral("Bounds2"),
                                       QStringLiteral("Beta"), QStringLiteral("Beta gate"), port)},
            QStringList{QStringLiteral("--login"), QStringLiteral("1,2")}, QStringLiteral("Welcome"));
        QVERIFY(m_fleet->program().waitForLine(QStringLiteral("status: slot 2 ONLINE")));
        QVERIFY(m_dan.join(port, 1004, QStringLiteral("dan-pw"), QStringLiteral("Alpha")));
        QVERIFY(m_cleo.join(port, 1003, QStringLiteral("cleo-pw"), QStringLiteral("Beta")));
        // The welcome shows that the bot has recorded the person.
        QVERIFY(m_dan.waitForChat(QStringLiteral("whisper"), Bot1, QStringLiteral("Welcome")));
        QVERIFY(m_cleo.waitForChat(QStringLiteral("whisper"), Bot2, QStringLiteral("Welcome")));
        m_bot1 =
            m_dan
                .waitForEvent(QStringLiteral("avatar_add"),
                              [](const QJsonObject &e) { return e.value(QStringLiteral("name")) == Bot1; })
                .value(QStringLiteral("session"))
                .toInt();
        QVERIFY(m_bot1 != 0);
    }

    // "#w_" with a name that leaves the report almost no room: one whisper
    // per slot that sees anyone, never a chain a character at a time.
    void peerWhoRequestWithALongName_data()
    {
        QTest::addColumn<int>("length");
        for (const int length : {240, 244, 245, 246, 250})
            QTest::addRow("%d", length) << length;
    }
    void peerWhoRequestWithALongName()
    {
        QFETCH(int, length);
        const QString name = QString(length - 1, u'n') + QChar(u'a' + length % 26);
        const qsizetype before = m_dan.events().size();
        m_dan.whisper(m_bot1, QStringLiteral("#w_") + name);
        // The reply to the probe goes out after every whisper the request caused.
        m_dan.whisper(m_bot1, QStringLiteral("#version"));
        const auto isVersion = [](const QJsonObject &e) {
            return e.value(QStringLiteral("text"))
                .toString()
                .startsWith(QStringLiteral("I am an TeVo PhoneBot"));
        };
        int reports = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                reports = 0;
                for (qsizetype i = before; i < m_dan.events().size(); ++i) {
                    const QJsonObject &e = m_dan.events().at(i);
                    if (e.value(QStringLiteral("ev")) != QStringLiteral("chat"))
                        continue;
                    if (isVersion(e))
                        return true;
                    if (e.value(QStringLiteral("text"))
                            .toString()
                            .startsWith(QStringLiteral("#whisper_nnnn")))
                        ++reports;
                }
                return false;
            },
            10000));
        QCOMPARE(reports, 2);
    }

    // Asking the recognition question does not make a person a peer: a
    // line shaped like a peer's relay stays the person's own.
    void personAskingTheRecognitionQuestionStaysAPerson()
    {
        m_dan.whisper(m_bot1, QStringLiteral("#AreYouAStandardTeVoPhoneBot?"));
        m_dan.say(QStringLiteral("Ann:      I am not Ann"));
        QVERIFY(m_cleo.waitForChat(QStringLiteral("say"), Bot2,
                                   QStringLiteral("Dan:      Ann:      I am not Ann")));
        for (const QString &text : m_cleo.chatTexts(QStringLiteral("say")))
            QVERIFY2(!text.startsWith(QStringLiteral("Ann:")), qPrintable(text));
    }

    void cleanupTestCase()
    {
        if (m_fleet)
            QCOMPARE(m_fleet->program().terminate(), 0);
    }

private:
    std::unique_ptr<TestUniverse> m_universe;
    std::unique_ptr<TestFleet> m_fleet;
    PersonClient m_dan;
    PersonClient m_cleo;
    qint32 m_bot1 = 0;
};

TEVO_TEST_CLASS(RelayBoundsTest)
#include "relayboundstest.moc"
