#include "testregistry.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>

std::vector<TestRegistry::Factory> &TestRegistry::factories()
{
    static std::vector<Factory> all;
    return all;
}

// Runs every registered class; arguments after the program name go to each
// class, so "-v2" or a function name narrows the run as with a single class.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const auto &factory : TestRegistry::factories()) {
        std::unique_ptr<QObject> test(factory());
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
