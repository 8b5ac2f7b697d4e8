/*
 * Keeps one process-wide stop flag; relaxed ordering is enough because no other data is published
 * through it.
 */
#include "waitstop.h"

#include <atomic>

namespace {
std::atomic<bool> g_requested{false};
// An atomic that took a lock could deadlock inside a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);
} // namespace

void WaitStop::request() noexcept
{
    g_requested.store(true, std::memory_order_relaxed);
}

bool WaitStop::requested() noexcept
{
    return g_requested.load(std::memory_order_relaxed);
}

void WaitStop::reset() noexcept
{
    g_requested.store(false, std::memory_order_relaxed);
}
