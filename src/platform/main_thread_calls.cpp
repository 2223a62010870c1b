#include "platform/main_thread_calls.h"

#include <exception>

namespace ds {

IMainThreadCalls::~IMainThreadCalls() = default;

struct TQueuedMainThreadCalls::TCall {
    const std::function<void()>* work = nullptr;
    bool finished = false;
    bool refused = false;
    std::exception_ptr error;
};

TQueuedMainThreadCalls::TQueuedMainThreadCalls() : m_mainThread(std::this_thread::get_id()) {}

TQueuedMainThreadCalls::~TQueuedMainThreadCalls() {
    Shutdown();
}

bool TQueuedMainThreadCalls::Run(const std::function<void()>& work) {
    if (OnMainThread()) {
        work();
        return true;
    }
    TCall call;
    call.work = &work;
    std::unique_lock lock(m_mutex);
    if (m_shutdown) {
        return false;
    }
    m_queue.push_back(&call);
    if (m_wake) {
        m_wake();
    }
    m_done.wait(lock, [&] { return call.finished; });
    if (call.error) {
        std::rethrow_exception(call.error);
    }
    return !call.refused;
}

void TQueuedMainThreadCalls::SetWake(std::function<void()> wake) {
    // Under the lock, so that the wake being replaced is never running on another thread.
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

std::size_t TQueuedMainThreadCalls::RunPending() {
    if (!OnMainThread()) {
        return 0;
    }
    std::deque<TCall*> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    for (TCall* call : batch) {
        try {
            (*call->work)();
        } catch (...) {
            call->error = std::current_exception();
        }
        // The caller's record lives on its stack until it sees finished, so it is set last
        // and under the lock.
        std::lock_guard lock(m_mutex);
        call->finished = true;
        m_done.notify_all();
    }
    return batch.size();
}

void TQueuedMainThreadCalls::Shutdown() {
    std::lock_guard lock(m_mutex);
    m_shutdown = true;
    for (TCall* call : m_queue) {
        call->refused = true;
        call->finished = true;
    }
    m_queue.clear();
    m_done.notify_all();
}

namespace {

// Made during start-up, before main, so on the thread that runs the program.
TQueuedMainThreadCalls g_defaultCalls;

IMainThreadCalls* g_calls = nullptr;

} // namespace

TQueuedMainThreadCalls& DefaultMainThreadCalls() {
    return g_defaultCalls;
}

IMainThreadCalls& MainThreadCalls() {
    return g_calls != nullptr ? *g_calls : g_defaultCalls;
}

void SetMainThreadCalls(IMainThreadCalls* calls) {
    g_calls = calls;
}

} // namespace ds
