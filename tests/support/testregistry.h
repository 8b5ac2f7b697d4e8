#pragma once

#include <QObject>

#include <functional>
#include <vector>

// Lets every source file of a test folder add its QtTest classes to the one
// executable of that folder; testmain.cpp runs them in registration order.
namespace TestRegistry {
using Factory = std::function<QObject *()>;
std::vector<Factory> &factories();
inline bool add(Factory factory)
{
    factories().push_back(std::move(factory));
    return true;
}
} // namespace TestRegistry

#define TEVO_TEST_CLASS(Class)                                                                               \
    static const bool tevoRegistered_##Class = TestRegistry::add([] { return new Class; });
