// Renders the main window and the About box to PNG files, as the program
// shows them over a data folder (after the logins asked for), for the
// README's picture. Run it on the offscreen platform or under Xvfb.
#include "app/private/desktopprogram.h"

#include "ui/frmabout.h"
#include "ui/frmmain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {
bool save(QWidget &widget, const QString &path)
{
    // The picture format follows from the path's suffix, here .png.
    if (widget.grab().save(path))
        return true;
    std::fprintf(stderr, "tevo-render-windows: cannot write %s\n", qPrintable(path));
    return false;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders main-window.png and about-box.png."));
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("The fleet's data folder."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                 QStringLiteral("DIR"), QStringLiteral("."));
    const QCommandLineOption login(QStringLiteral("login"), QStringLiteral("Slots to log in first."),
                                   QStringLiteral("SLOTS"));
    const QCommandLineOption defaultUniverse(QStringLiteral("default-universe"),
                                             QStringLiteral("Universe host for slots that name none."),
                                             QStringLiteral("HOST"), StandardUniverseHost);
    parser.addOptions({dataDir, out, login, defaultUniverse});
    parser.process(app);
    if (!parser.isSet(dataDir)) {
        std::fputs("tevo-render-windows: --data-dir is required\n", stderr);
        return 2;
    }

    // Choices not set here keep the defaults of FleetOptions, such as no reconnect and events at
    // the 1-second pump.
    FleetOptions options;
    options.dataDirectory = parser.value(dataDir);
    options.loginSlots = parser.value(login);
    options.defaultUniverse = parser.value(defaultUniverse);
    DesktopProgram program(options);
    const QDir folder(parser.value(out));
    int code = 0;
    // Runs once exec() has started the loop. The lambdas hold code, folder and program by
    // reference, which works because main() stays in exec() until they are done.
    QTimer::singleShot(0, &program, [&] {
        if (!program.start()) {
            // A refused start leaves directly with 2 and never reaches the finished handler, which
            // would return code, still 0.
            QCoreApplication::exit(2);
            return;
        }
        frmMain &window = program.window();
        window.cmdAbout->click();
        // A second zero timer gives the event loop a turn to handle what the click set off before
        // the widgets are grabbed.
        QTimer::singleShot(0, &program, [&] {
            // The && stops at the first failure: when the main window's picture cannot be written,
            // the About box is not tried.
            const bool saved = save(window, folder.filePath(QStringLiteral("main-window.png"))) &&
                               save(*window.aboutBox(), folder.filePath(QStringLiteral("about-box.png")));
            // Set before the Exit click, because the finished handler reads code when that click
            // ends the program.
            code = saved ? 0 : 1;
            window.cmdExit->click();
        });
    });
    // The signal's own exit code is dropped in favour of code, which knows whether the pictures
    // were saved.
    QObject::connect(&program, &DesktopProgram::finished, &app, [&] { QCoreApplication::exit(code); });
    return QCoreApplication::exec();
}
