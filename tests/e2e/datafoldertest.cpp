#include "processes.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
constexpr QFile::Permissions Open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
constexpr QFile::Permissions ReadOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
} // namespace

// Where the settings go when no --data-dir is given: beside the program
// while its folder can be written, in the per-user data folder when it
// cannot, as for a program installed into /usr/bin.
class DataFolderTest final : public QObject
{
    Q_OBJECT

private slots:
    void settingsGoWhereTheUserMayWrite_data()
    {
        QTest::addColumn<bool>("programFolderWritable");
        QTest::newRow("writable program folder") << true;
        QTest::newRow("read-only program folder") << false;
    }
    void settingsGoWhereTheUserMayWrite()
    {
        QFETCH(bool, programFolderWritable);
        // Root may write into any folder; the program then runs as nobody,
        // for whom a read-only folder is one.
        const bool asNobody = ::geteuid() == 0;
        const passwd *nobody = asNobody ? ::getpwnam("nobody") : nullptr;
        if (asNobody && (!nobody || QStandardPaths::findExecutable(u"setpriv"_s).isEmpty()))
            QSKIP("running as root without the user nobody or setpriv (util-linux)");

        QTemporaryDir root;
        QVERIFY(QFile::setPermissions(root.path(), Open));
        const QString programFolder = root.filePath(u"bin"_s);
        const QString dataHome = root.filePath(u"data-home"_s);
        const QString configHome = root.filePath(u"config-home"_s);
        for (const QString &folder : {programFolder, dataHome, configHome}) {
            QVERIFY(QDir().mkdir(folder));
            if (asNobody)
                QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const QString program = QDir(programFolder).filePath(u"tevo-phonebot"_s);
        QVERIFY(QFile::copy(QStringLiteral(TEVO_PHONEBOT_BIN), program));
        QVERIFY(QFile::setPermissions(program, ReadOnly));
        // Put back for the clean-up, which must remove the copy.
        const auto reopen = qScopeGuard([&] { QFile::setPermissions(programFolder, Open); });
        if (!programFolderWritable)
            QVERIFY(QFile::setPermissions(programFolder, ReadOnly));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_DATA_HOME"_s, dataHome);
        environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
        const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
        const auto run = [&](const QStringList &arguments) {
            if (!asNobody)
                return runToEnd(program, arguments, {}, environment);
            return runToEnd(setpriv,
                            QStringList{u"--reuid=nobody"_s, u"--regid=%1"_s.arg(nobody->pw_gid),
                                        u"--clear-groups"_s, program} +
                                arguments,
                            {}, environment);
        };
        const FinishedProgram set = run({u"--set"_s, u"1.name=Relay1"_s});
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.err, QByteArray());

        const QString perUser = QDir(dataHome).filePath(u"TeVo PhoneBot"_s);
        const QString expected = programFolderWritable ? programFolder : perUser;
        QVERIFY(QFile::exists(QDir(expected).filePath(u"Settings.ini"_s)));
        QCOMPARE(QFile::exists(QDir(programFolder).filePath(u"Settings.ini"_s)), programFolderWritable);
        // The per-user folder is made only when it is used.
        QCOMPARE(QFile::exists(perUser), !programFolderWritable);

        // --show reads back from the same place.
        const FinishedProgram shown = run({u"--show"_s});
        QCOMPARE(shown.exitCode, 0);
        QVERIFY2(shown.out.split('\n').value(1).contains("Relay1"), shown.out.constData());
    }
};

TEVO_TEST_CLASS(DataFolderTest)
#include "datafoldertest.moc"
