#pragma once
// The tool process thread: one tool's program runs on a thread of its own, which starts it,
// waits for it (ending it and the programs it started on a stop request), applies the tool's
// exit-code handling and reads its output files line by line through the tool's message
// patterns. Each message is queued for the main thread, which hands it to the Errors window and
// answers whether more are wanted; the worker never touches the model or a window.

#include "shell/build_commands.h"
#include "shell/tool_message_pattern.h"

#include "platform/process_runner.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ds {

// Statuses of a run as the runner names them.
inline constexpr int ToolStatusDone = 0;
inline constexpr int ToolStatusApiError = 2;
inline constexpr int ToolStatusStopped = 4;
inline constexpr int ToolStatusInputError = 5;
inline constexpr int ToolStatusOutputError = 6;
inline constexpr int ToolStatusErrorOutputError = 7;
inline constexpr int ToolStatusNotStarted = 8;
inline constexpr int ToolStatusFormatError = 9;
inline constexpr int ToolStatusUnsupported = 20;
inline constexpr int ToolStatusRunning = 21;

// One parsed message; severity 1 hint, 2 warning, 3 error, 4 fatal error.
struct TToolMessageRecord {
    int severity = 0;
    std::string file;
    std::string text;
    TToolMessageMatch position; // all zero when the message has none
};

// How the main thread waits while a worker runs.
class IToolWait {
public:
    virtual ~IToolWait();
    // On the worker: step() has something to do.
    virtual void Wake() = 0;
    // On the main thread: runs step() at once and again after each Wake until it answers true.
    virtual void Wait(const std::function<bool()>& step) = 0;
};

// Without an event loop: the main thread sleeps until the worker wakes it.
class TBlockingToolWait final : public IToolWait {
public:
    void Wake() override;
    void Wait(const std::function<bool()>& step) override;

private:
    std::mutex m_lock;
    std::condition_variable m_woken;
    bool m_pending = false;
};

// What one run needs, as plain values.
struct TExecJob {
    TProcessStart start;
    TToolEntry tool;          // patterns, waiting, redirection, exit-code handling
    std::string group;        // the file of exit-code messages
    std::string ownErrorFile; // a file the tool writes itself ("-" error file), else empty
    TSavedToolPosition saved; // carried from one run to the next
    std::int64_t stopGraceMs = 2000;
};

class TExecThread final {
public:
    // The worker starts at once; it wakes wait whenever there is something to hand over.
    TExecThread(TExecJob job, IToolWait& wait);
    // Ends the tool when it still runs and joins the worker.
    ~TExecThread();
    TExecThread(const TExecThread&) = delete;
    TExecThread& operator=(const TExecThread&) = delete;

    // Any thread: the tool is to end (SIGTERM to its group, SIGKILL after the grace); reading
    // its output stops.
    void Cancel() noexcept;
    // Main thread: hands each queued message to deliver, in order; deliver answers whether more
    // are wanted. True once the worker has ended and was joined.
    [[nodiscard]] bool
    HandOverPending(const std::function<bool(const TToolMessageRecord&)>& deliver);

    // After the end: ToolStatusDone or a failure status.
    [[nodiscard]] int Status() const noexcept { return m_status; }
    // Why the program could not be started (ToolStatusNotStarted) or a redirection file opened.
    [[nodiscard]] const std::string& StartError() const noexcept { return m_startError; }
    [[nodiscard]] const TSavedToolPosition& Saved() const noexcept { return m_job.saved; }

private:
    void Execute() noexcept;
    void Run();
    // Queues one message and waits until the main thread took it; false when no more messages
    // are wanted.
    bool Post(TToolMessageRecord record);
    // Matches each line of the file; false when the reading was ended (no more wanted, stop, a
    // pattern that cannot be read: status set).
    // unopenedIsEmpty: a file that cannot be opened (or is missing) has nothing to parse
    // rather than failing with failStatus.
    bool ParseFile(const std::string& path, int failStatus, const TToolEntry& patterns,
                   bool unopenedIsEmpty = false);
    bool ParseLine(std::string_view line, const TToolEntry& patterns);
    // The output, then the error output when it is another file; false when the reading was
    // ended.
    bool ParseOutputs(const TToolEntry& patterns);

    // The lines of a failed tool that matched no pattern are kept up to the Errors window's
    // number of entries, each cut as a pattern's message is.
    static constexpr std::size_t MaxUnmatchedLines = 512;
    static constexpr std::size_t MaxUnmatchedLength = 511;

    TExecJob m_job;
    IToolWait& m_wait;
    int m_status = ToolStatusRunning;
    std::string m_startError;
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    std::condition_variable m_handed;
    std::deque<TToolMessageRecord> m_queue;
    std::size_t m_posted = 0;
    std::size_t m_handedCount = 0;
    bool m_collect = true;
    bool m_keepUnmatched = false;
    bool m_errorMatched = false; // an error or fatal error pattern matched
    std::vector<std::string> m_unmatched;
    bool m_finished = false;
    bool m_abandoned = false;
    bool m_joined = false;
    std::thread m_thread; // last: it starts once everything above is made
};

} // namespace ds
