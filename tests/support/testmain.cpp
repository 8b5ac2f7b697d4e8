#include "testregistry.h"

#include <QMetaMethod>
#include <QTest>

// A folder whose tests show widgets compiles this file itself with
// TEVO_TEST_WIDGETS, so only it links Qt Widgets.
#ifdef TEVO_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

std::vector<TestRegistry::Factory> &TestRegistry::factories()
{
    static std::vector<Factory> all;
    return all;
}

namespace {

// QtTest's options that take the next argument as their value.
bool takesValue(const char *option)
{
    static const char *const withValue[] = {
        "-o",      "-maxwarnings",  "-eventdelay",   "-keydelay", "-mousedelay",  "-iterations",
        "-median", "-minimumvalue", "-minimumtotal", "-seed",     "-perfcounter", "-platform"};
    for (const char *known : withValue) {
        if (std::strcmp(option, known) == 0)
            return true;
    }
    return false;
}

// "name" or "name:tag" names a test function; only its name is looked up.
std::string functionName(const char *argument)
{
    std::string name(argument);
    return name.substr(0, name.find(':'));
}

bool hasTestFunction(const QObject &test, const std::string &name)
{
    const QMetaObject *meta = test.metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Slot && method.parameterCount() == 0 &&
            method.name().toStdString() == name)
            return true;
    }
    return false;
}

} // namespace

// Runs every registered class with the options after the program name. Test
// function names narrow the run as with a single class: each class gets only
// the names it has, and a class with none of them does not run. A class name
// runs that whole class.
int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    std::vector<char *> options{argv[0]};
    std::vector<char *> functions;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            options.push_back(argv[i]);
            if (takesValue(argv[i]) && i + 1 < argc)
                options.push_back(argv[++i]);
        } else {
            functions.push_back(argv[i]);
        }
    }

    std::vector<bool> found(functions.size(), false);
    int failures = 0;
    for (const auto &factory : TestRegistry::factories()) {
        std::unique_ptr<QObject> test(factory());
        std::vector<char *> arguments = options;
        bool wholeClass = functions.empty();
        for (std::size_t f = 0; f < functions.size(); ++f) {
            if (std::strcmp(functions[f], test->metaObject()->className()) == 0) {
                wholeClass = found[f] = true;
            } else if (hasTestFunction(*test, functionName(functions[f]))) {
                arguments.push_back(functions[f]);
                found[f] = true;
            }
        }
        if (wholeClass)
            arguments.resize(options.size());
        else if (arguments.size() == options.size())
            continue;
        failures += QTest::qExec(test.get(), static_cast<int>(arguments.size()), arguments.data());
    }
    for (std::size_t f = 0; f < functions.size(); ++f) {
        if (!found[f]) {
            std::fprintf(stderr, "Unknown test function: %s\n", functions[f]);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
