/*
 * Raw chat texts go through SplitCommandLine, and the word and two arguments that come out are
 * compared with a table. Underscores are the separators, and the rows pin down what happens when
 * parts are empty, absent or too many. A single test function runs for every row, so a new rule
 * needs only a new row.
 */
#include "relay/commandline.h"
#include "testregistry.h"

#include <QTest>

using namespace Qt::StringLiterals;

class CommandLineTest final : public QObject
{
    Q_OBJECT

private slots:
    void splits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        // Fixes the order of the four columns in one place; all are strings, so swapped values
        // would compile and only show up as failures.
        const auto row = [](const char *name, const QString &text, const QString &word, const QString &first,
                            const QString &second) {
            QTest::newRow(name) << text << word << first << second;
        };
        // For "whisper" just the first two underscores separate. Everything after the second is
        // the message, so its own underscores survive.
        row("whisper keeps underscores", u"#whisper_Ann_see you at the_fountain"_s, u"whisper"_s, u"Ann"_s,
            u"see you at the_fountain"_s);
        row("whisper hi_there", u"#whisper_Ann_hi_there"_s, u"whisper"_s, u"Ann"_s, u"hi_there"_s);
        // An empty message and a missing one give the same result, so code that uses the split
        // cannot tell them apart.
        row("whisper, empty message", u"#whisper_Ann_"_s, u"whisper"_s, u"Ann"_s, QString());
        row("whisper, no message", u"#whisper_Ann"_s, u"whisper"_s, u"Ann"_s, QString());
        // Two underscores in a row mean an empty first argument; "hi" stays second and does not
        // move up.
        row("whisper, empty target", u"#whisper__hi"_s, u"whisper"_s, QString(), u"hi"_s);
        row("whisper, only the word", u"#whisper_"_s, u"whisper"_s, QString(), QString());
        row("mute takes one name", u"#mute_John_Doe"_s, u"mute"_s, u"John"_s, u"Doe"_s);
        // Here the second argument ends at the next underscore, so "Jr" is lost, whereas a whisper
        // would have kept "Doe_Jr".
        row("other words stop the second at _", u"#mute_John_Doe_Jr"_s, u"mute"_s, u"John"_s, u"Doe"_s);
        row("mute, empty name", u"#mute_"_s, u"mute"_s, QString(), QString());
        row("who_me is who", u"#who_me"_s, u"who"_s, u"me"_s, QString());
        row("help_me", u"#help_me"_s, u"help"_s, u"me"_s, QString());
        row("hash alone", u"#"_s, QString(), QString(), QString());
        row("underscore first", u"#_x"_s, QString(), u"x"_s, QString());
        row("letter case kept", u"#Help"_s, u"Help"_s, QString(), QString());
        // Nothing is trimmed: the word keeps its leading space and therefore differs from "who".
        row("space after hash", u"# who"_s, u" who"_s, QString(), QString());
        row("follow, no name", u"#follow"_s, u"follow"_s, QString(), QString());
        row("follow_Bob", u"#follow_Bob"_s, u"follow"_s, u"Bob"_s, QString());
        // Arguments stay text, so the leading zero is kept and any conversion to a number is left
        // for later.
        row("login with leading zero", u"#login_07"_s, u"login"_s, u"07"_s, QString());
        row("peer who", u"#w_Ann"_s, u"w"_s, u"Ann"_s, QString());
        // Without an underscore, the whole text after the hash is the word, punctuation included.
        row("peer question", u"#AreYouAStandardTeVoPhoneBot?"_s, u"AreYouAStandardTeVoPhoneBot?"_s, QString(),
            QString());
        // The trailing comma and space are part of the message and must come through unchanged.
        row("peer report", u"#whisper_Ann_At Relay1(Plaza), I see: Bob, "_s, u"whisper"_s, u"Ann"_s,
            u"At Relay1(Plaza), I see: Bob, "_s);
        row("double underscore", u"#stop__x"_s, u"stop"_s, QString(), u"x"_s);
    }
    void splits()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const CommandLine line = SplitCommandLine(text);
        QCOMPARE(line.word, word);
        QCOMPARE(line.first, first);
        QCOMPARE(line.second, second);
    }
};

TEVO_TEST_CLASS(CommandLineTest)
#include "commandlinetest.moc"
