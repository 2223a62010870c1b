#pragma once
// Work that must run on the main thread, asked for from any thread. The project model is changed
// on the main thread only; automation clients and plug-ins call from threads of their own and
// wait here until the main thread has run their call between two of its events.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace ds {

class IMainThreadCalls {
public:
    virtual ~IMainThreadCalls();
    // Runs work on the main thread and returns after it ran: at once on the main thread, else
    // when the main thread takes it. False when it was refused (the program is ending); the work
    // has not run then. An exception thrown by the work reaches the caller.
    virtual bool Run(const std::function<void()>& work) = 0;
};

// Calls from other threads wait in a queue that the main thread's idle step empties with
// RunPending; the shell calls it from its event loop, headless runs and tests call it themselves.
class TQueuedMainThreadCalls final : public IMainThreadCalls {
public:
    // The constructing thread is the main thread.
    TQueuedMainThreadCalls();
    ~TQueuedMainThreadCalls() override;
    TQueuedMainThreadCalls(const TQueuedMainThreadCalls&) = delete;
    TQueuedMainThreadCalls& operator=(const TQueuedMainThreadCalls&) = delete;

    bool Run(const std::function<void()>& work) override;
    // Called on the caller's thread each time a call is queued, so that the main thread wakes
    // to take it (its idle step does not run while nothing happens); nullptr for none.
    void SetWake(std::function<void()> wake);
    // On the main thread: runs the calls waiting now (not those they queue) and answers how many.
    std::size_t RunPending();
    // Refuses the waiting calls and every later call from another thread.
    void Shutdown();
    [[nodiscard]] bool OnMainThread() const { return std::this_thread::get_id() == m_mainThread; }

private:
    struct TCall;

    std::thread::id m_mainThread;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<TCall*> m_queue;
    std::function<void()> m_wake;
    bool m_shutdown = false;
};

// The calls registered at start-up: until then a queue whose main thread is the one that
// started the program. Tests replace it.
[[nodiscard]] IMainThreadCalls& MainThreadCalls();
void SetMainThreadCalls(IMainThreadCalls* calls);
// The default queue, for the idle step of headless runs.
[[nodiscard]] TQueuedMainThreadCalls& DefaultMainThreadCalls();

} // namespace ds
