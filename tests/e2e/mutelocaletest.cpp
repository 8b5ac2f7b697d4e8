#include "personclient.h"
#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <clocale>
#include <langinfo.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString Zoe = u"Zo\u00eb"_s;
const QString Bot1 = u"[Mute1]"_s;
const QString Bot2 = u"[Mute2]"_s;

QByteArray muteUniverse()
{
    return R"({
  "universe": "Mutes",
  "first_session": 42000,
  "citizens": [
    {"number": 1001, "name": "Ann", "password": "ann-pw", "privilege_password": "ann-priv"},
    {"number": 1003, "name": "Cleo", "password": "cleo-pw"},
    {"number": 1004, "name": "Dan", "password": "dan-pw"},
    {"number": 1006, "name": "Zo\u00eb", "password": "zoe-pw"}
  ],
  "worlds": [{"name": "Alpha"}, {"name": "Beta"}]
})";
}

// The locale variables a started program reads for its character set; set
// while a fleet starts, so the test process keeps its own.
class FleetLocale final
{
public:
    explicit FleetLocale(const QByteArray &lang)
    {
        for (const char *name : Names)
            m_saved << qgetenv(name);
        qunsetenv("LC_ALL");
        qunsetenv("LC_CTYPE");
        qputenv("LANG", lang);
    }
    ~FleetLocale()
    {
        for (int i = 0; i < 3; ++i) {
            if (m_saved.at(i).isNull())
                qunsetenv(Names[i]);
            else
                qputenv(Names[i], m_saved.at(i));
        }
    }
    FleetLocale(const FleetLocale &) = delete;
    FleetLocale &operator=(const FleetLocale &) = delete;

private:
    static constexpr const char *Names[3] = {"LANG", "LC_ALL", "LC_CTYPE"};
    QList<QByteArray> m_saved;
};

// A locale of this machine whose character set is Latin-1, or nothing.
QByteArray latin1Locale()
{
    for (const char *name :
         {"de_DE.ISO-8859-1", "en_US.ISO-8859-1", "fr_FR.ISO-8859-1", "en_GB.ISO-8859-1"}) {
        const locale_t locale = newlocale(LC_CTYPE_MASK, name, locale_t(nullptr));
        if (!locale)
            continue;
        const bool latin1 = qstrcmp(nl_langinfo_l(CODESET, locale), "ISO-8859-1") == 0;
        freelocale(locale);
        if (latin1)
            return name;
    }
    return {};
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool saidToCleo(const PersonClient &cleo, const QString &text)
{
    for (const QString &line : cleo.chatTexts(u"say"_s))
        if (line.contains(text))
            return true;
    return false;
}

// A fleet with a bot in Alpha and one in Beta, started under a locale; Ann
// owns both slots and stands with Zoë and Dan near the first, Cleo near the
// second.
class MutedFleet final
{
public:
    MutedFleet(quint16 port, const QByteArray &lang)
    {
        FleetLocale locale(lang);
        fleet = std::make_unique<TestFleet>(
            QList<SlotSettings>{
                slotIn(1, 1001, u"ann-priv"_s, u"Mute1"_s, u"Alpha"_s, u"Alpha plaza"_s, port),
                slotIn(2, 1001, u"ann-priv"_s, u"Mute2"_s, u"Beta"_s, u"Beta gate"_s, port)},
            QStringList{u"--login"_s, u"1,2"_s}, u"Welcome"_s);
    }
    bool start(quint16 port)
    {
        if (!fleet->program().waitForLine(u"status: slot 1 ONLINE"_s) ||
            !fleet->program().waitForLine(u"status: slot 2 ONLINE"_s))
            return false;
        if (!ann.join(port, 1001, u"ann-pw"_s, u"Alpha"_s) ||
            !zoe.join(port, 1006, u"zoe-pw"_s, u"Alpha"_s) ||
            !dan.join(port, 1004, u"dan-pw"_s, u"Alpha"_s) || !cleo.join(port, 1003, u"cleo-pw"_s, u"Beta"_s))
            return false;
        // The welcome shows that the bot has recorded the person.
        for (PersonClient *person : {&ann, &zoe, &dan})
            if (!person->waitForChat(u"whisper"_s, Bot1, u"Welcome"_s))
                return false;
        return cleo.waitForChat(u"whisper"_s, Bot2, u"Welcome"_s);
    }
    QString muteListPath() const { return QDir(fleet->dataPath()).filePath(u"MuteList.txt"_s); }

    std::unique_ptr<TestFleet> fleet;
    PersonClient ann, zoe, dan, cleo;
};
} // namespace

// "#mute_" over the real universe under the character sets a fleet may be
// started in: what the bot reports must be what the file holds and what the
// relay does.
class MuteLocaleTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_universe = std::make_unique<TestUniverse>(muteUniverse());
        QVERIFY(m_universe->port() != 0);
    }

    void muteHoldsUnderTheLocale_data()
    {
        QTest::addColumn<QByteArray>("lang");
        // C names no set; the files are UTF-8 there as under a UTF-8 locale.
        QTest::addRow("C") << QByteArray("C");
        QTest::addRow("C.UTF-8") << QByteArray("C.UTF-8");
    }
    void muteHoldsUnderTheLocale()
    {
        QFETCH(QByteArray, lang);
        const quint16 port = m_universe->port();
        MutedFleet run(port, lang);
        QVERIFY(run.start(port));

        run.ann.say(u"#mute_"_s + Zoe);
        QVERIFY(run.ann.waitForChat(u"whisper"_s, Bot1, u"Successfully muted "_s + Zoe));
        const QByteArray muted = readFile(run.muteListPath());
        QVERIFY2(muted.startsWith("Zo\xC3\xAB\r\n"), muted.toHex(' ').constData());
        QCOMPARE(QByteArray(muted).replace("\r\n", ""), QByteArray("Zo\xC3\xAB"));

        // Dan's probe is heard by the bot after Zoë's line, and relayed.
        run.zoe.say(u"zoe while muted"_s);
        QVERIFY(run.dan.waitForChat(u"say"_s, Zoe, u"zoe while muted"_s));
        run.dan.say(u"probe after zoe"_s);
        QVERIFY(run.cleo.waitForChat(u"say"_s, Bot2, u"Dan:      probe after zoe"_s));
        QVERIFY(!saidToCleo(run.cleo, u"zoe while muted"_s));

        run.ann.say(u"#unmute_"_s + Zoe);
        QVERIFY(run.ann.waitForChat(u"whisper"_s, Bot1, u"Succesfully unmuted "_s + Zoe));
        QCOMPARE(QByteArray(readFile(run.muteListPath())).replace("\r\n", ""), QByteArray());
        run.zoe.say(u"zoe unmuted"_s);
        QVERIFY(run.cleo.waitForChat(u"say"_s, Bot2, Zoe + u":      zoe unmuted"_s));
        QCOMPARE(run.fleet->program().terminate(), 0);
    }

    // Under a named legacy set the file is written in it, and a name the set
    // cannot hold is refused rather than stored changed.
    void muteUnderALatin1Locale()
    {
        const QByteArray lang = latin1Locale();
        if (lang.isEmpty())
            QSKIP("no locale with the ISO-8859-1 character set is installed on this machine");
        const quint16 port = m_universe->port();
        MutedFleet run(port, lang);
        QVERIFY(run.start(port));

        run.ann.say(u"#mute_"_s + Zoe);
        QVERIFY(run.ann.waitForChat(u"whisper"_s, Bot1, u"Successfully muted "_s + Zoe));
        const QByteArray muted = readFile(run.muteListPath());
        QVERIFY2(muted.startsWith("Zo\xEB\r\n"), muted.toHex(' ').constData());

        const QString unheld = Zoe + u"\u2713"_s;
        run.ann.say(u"#mute_"_s + unheld);
        QVERIFY(run.ann.waitForChat(u"whisper"_s, Bot1, u"Failure. Unable to mute "_s + unheld));
        QCOMPARE(readFile(run.muteListPath()), muted);
        QCOMPARE(run.fleet->program().terminate(), 0);
    }

private:
    std::unique_ptr<TestUniverse> m_universe;
};

TEVO_TEST_CLASS(MuteLocaleTest)
#include "mutelocaletest.moc"
