#include "displaycheck.h"

#include <dlfcn.h>

#include <cstring>

namespace {
// libxcb's entry points, looked up at run time: the X platform plugin
// loads the same library, and the program needs no X headers to build.
using XcbConnect = void *(*)(const char *, int *);
using XcbHasError = int (*)(void *);
using XcbDisconnect = void (*)(void *);

QString xDisplayProblem(const QByteArray &display)
{
    void *library = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return QStringLiteral("the X client library libxcb.so.1 is missing");
    const auto connectTo = reinterpret_cast<XcbConnect>(dlsym(library, "xcb_connect"));
    const auto hasError = reinterpret_cast<XcbHasError>(dlsym(library, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<XcbDisconnect>(dlsym(library, "xcb_disconnect"));
    QString problem;
    if (!connectTo || !hasError || !disconnect) {
        problem = QStringLiteral("the X client library libxcb.so.1 is unusable");
    } else {
        void *connection = connectTo(display.constData(), nullptr);
        if (hasError(connection))
            problem =
                QStringLiteral("cannot connect to the X display \"%1\"").arg(QString::fromLocal8Bit(display));
        disconnect(connection);
    }
    dlclose(library);
    return problem;
}
} // namespace

QString displayProblem()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("wayland")) {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            return QStringLiteral("no display to open the window on (WAYLAND_DISPLAY is not set)");
        return {};
    }
    // Another platform chosen by name (offscreen, vnc...) needs no display
    // server to be checked here.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no display to open the window on (DISPLAY is not set)");
    return xDisplayProblem(display);
}

bool windowRequested(int argc, char **argv, std::initializer_list<const char *> windowless)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        // Long options may carry their value after "=" (--set=1.name=X).
        for (const char *option : windowless) {
            const std::size_t length = std::strlen(option);
            if (std::strncmp(argv[i], option, length) == 0 &&
                (argv[i][length] == '\0' || (option[1] == '-' && argv[i][length] == '=')))
                return false;
        }
    }
    return true;
}
