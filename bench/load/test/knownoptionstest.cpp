/*
 * Checks how a program's --help becomes a table of option names, and how an argument list is split
 * by two such tables. Parsing is tested on a fixed text and on the built fleet program, while
 * splitting uses small hand-made tables and one data row per case. The rows also pin down the
 * shape of the results that the side-by-side run prints and acts on.
 */
#include "knownoptions.h"

#include <QTest>

using Words = std::vector<std::string>;
// Lets QTest keep the list in a QVariant, which addColumn and QFETCH need for a type of one's own.
Q_DECLARE_METATYPE(Words)

namespace {

// A Qt help text as the fleet prints it, a wrapped row that starts with
// an option's name among them.
const Words HelpText{
    "Usage: tevo-phonebot [options]",
    "Runs a fleet of up to 50 phone bots.",
    "",
    "Options:",
    "  -h, --help                   Displays help on commandline options.",
    "  --headless                   Run without windows.",
    "  --data-dir <DIR>             Folder of Settings.ini, MuteList.txt and Logs",
    "                               (default: the program's folder).",
    "  --events <MODE>              When heard events are raised: pump (every",
    "                               --second-hint, the default) or immediate.",
    "  --reconnect                  On a lost connection, attempt to reconnect.",
};

// Builds a table by hand: the name without its dashes, then true if the option takes a value.
KnownOptions known(std::initializer_list<std::pair<const std::string, bool>> options)
{
    return KnownOptions{std::map<std::string, bool>(options)};
}

} // namespace

class KnownOptionsTest final : public QObject
{
    Q_OBJECT

private slots:
    void helpText()
    {
        const KnownOptions options = parseHelpText(HelpText);
        // The whole map is compared, so an extra entry fails too: the wrapped row beginning with
        // --second-hint must not become an option. "-h, --help" counts under its long name alone,
        // and a placeholder such as <DIR> is what makes the value true.
        const std::map<std::string, bool> expected{
            {"help", false}, {"headless", false}, {"data-dir", true}, {"events", true}, {"reconnect", false}};
        QVERIFY(options.takesValue == expected);
    }

    // A built fleet answers --help on standard output, which is read.
    void builtProgram()
    {
        std::string error;
        const auto options = readKnownOptions(TEVO_PHONEBOT_BIN, error);
        // On failure this returns from the test, so the lines below never dereference an empty
        // result.
        QVERIFY2(options, error.c_str());
        QVERIFY(options->knows("data-dir") && options->takesValue.at("data-dir"));
        QVERIFY(options->knows("headless") && !options->takesValue.at("headless"));
    }

    // Supplies the rows for split(), and the column names must match its QFETCH names. A dropped
    // option and its separate value form one string, while kept words stay separate.
    void split_data()
    {
        QTest::addColumn<Words>("args");
        QTest::addColumn<Words>("kept");
        QTest::addColumn<Words>("dropped");
        QTest::addColumn<Words>("unknownToBoth");
        QTest::newRow("known, with its value")
            << Words{"--events", "immediate", "--reconnect"} << Words{"--events", "immediate", "--reconnect"}
            << Words{} << Words{};
        // Since data-dir takes a value, "--odd" is consumed as that value and never looked up as
        // an option.
        QTest::newRow("a value that looks like an option stays the option's")
            << Words{"--data-dir", "--odd", "--reconnect"} << Words{"--data-dir", "--odd", "--reconnect"}
            << Words{} << Words{};
        // Only the other table knows status-listen, and it says a value follows. That is how the
        // address is recognised as part of the option instead of being left behind as a stray
        // word.
        QTest::newRow("unknown here: its separate value leaves with it")
            << Words{"--status-listen", "127.0.0.1:0", "--reconnect"} << Words{"--reconnect"}
            << Words{"--status-listen 127.0.0.1:0"} << Words{};
        QTest::newRow("unknown here, value after =: the next word stays")
            << Words{"--status-listen=127.0.0.1:0", "--reconnect"} << Words{"--reconnect"}
            << Words{"--status-listen=127.0.0.1:0"} << Words{};
        QTest::newRow("an unknown flag takes no word with it")
            << Words{"--outage-notices", "--events", "pump"} << Words{"--events", "pump"}
            << Words{"--outage-notices"} << Words{};
        // Such an option appears in both lists, so a non-empty dropped list alone does not tell
        // whether the other program knows it.
        QTest::newRow("unknown to both")
            << Words{"--nonsense"} << Words{} << Words{"--nonsense"} << Words{"--nonsense"};
    }
    void split()
    {
        QFETCH(Words, args);
        QFETCH(Words, kept);
        QFETCH(Words, dropped);
        QFETCH(Words, unknownToBoth);
        // The other table has everything this one has plus status-listen and outage-notices, the
        // two options the rows use as known only to the other side.
        const KnownOptions program = known({{"events", true}, {"data-dir", true}, {"reconnect", false}});
        const KnownOptions other = known({{"events", true},
                                          {"data-dir", true},
                                          {"reconnect", false},
                                          {"status-listen", true},
                                          {"outage-notices", false}});
        const ArgumentSplit result = splitArguments(args, program, other);
        QVERIFY(result.kept == kept);
        QVERIFY(result.dropped == dropped);
        QVERIFY(result.unknownToBoth == unknownToBoth);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(KnownOptionsTest)
#include "knownoptionstest.moc"
