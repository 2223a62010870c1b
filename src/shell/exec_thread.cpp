/*
 * Runs one external tool on a worker thread and turns its output files into messages for the main
 * thread. The constructor starts Execute, which calls Run: check the job, open redirections, start
 * the program, wait for it, then parse. Every message goes through Post, which queues it, wakes
 * the main thread and blocks until HandOverPending has taken it, so parsing keeps step with
 * delivery. The queue, the counters and the finished, collect and abandoned flags are shared under
 * m_lock, while the stop request is an atomic flag.
 */
#include "shell/exec_thread.h"

#include "foundation/text_utils.h"
#include "platform/clock.h"
#include "platform/file_reader.h"

#include <optional>
#include <stdexcept>

namespace ds {

IToolWait::~IToolWait() = default;

void TBlockingToolWait::Wake() {
    {
        // Setting the flag under the lock means a wake that comes between step() and the wait is
        // not lost.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_pending = true;
    }
    m_woken.notify_one();
}

void TBlockingToolWait::Wait(const std::function<bool()>& step) {
    // step() runs without the lock, so the worker can call Wake meanwhile. Several wakes may merge
    // into one, so step() has to take everything that is queued.
    while (!step()) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_woken.wait(lock, [this] { return m_pending; });
        m_pending = false;
    }
}

TExecThread::TExecThread(TExecJob job, IToolWait& wait)
    : m_job(std::move(job)), m_wait(wait), m_thread([this] { Execute(); }) {}

// Cancel alone does not release a worker blocked in Post. Setting m_abandoned does, and without it
// the join could wait forever for a hand-over that no longer comes.
TExecThread::~TExecThread() {
    Cancel();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_abandoned = true;
    }
    m_handed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

// Only sets a flag; the worker sees it between exit polls, before each line parsed and when Post
// returns.
void TExecThread::Cancel() noexcept {
    m_cancel = true;
}

bool TExecThread::HandOverPending(const std::function<bool(const TToolMessageRecord&)>& deliver) {
    std::deque<TToolMessageRecord> messages;
    bool finished = false;
    bool collect = true;
    {
        // Queue and m_finished are read under one lock: the worker posts nothing after finishing,
        // so when finished is true this batch is the last.
        const std::lock_guard<std::mutex> lock(m_lock);
        messages.swap(m_queue);
        finished = m_finished;
        collect = m_collect;
    }
    // Delivery runs unlocked. After the first refusal the rest of the batch is dropped but still
    // counted below, so the worker is released.
    for (const TToolMessageRecord& message : messages) {
        if (collect) {
            collect = deliver(message);
        }
    }
    if (!messages.empty()) {
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_handedCount += messages.size();
            m_collect = collect;
        }
        m_handed.notify_all();
    }
    if (!finished) {
        return false;
    }
    // m_finished is set shortly before the thread really ends, so the join waits out the
    // remainder. The flag lets later calls return true without joining again.
    if (!m_joined) {
        m_thread.join();
        m_joined = true;
    }
    return true;
}

bool TExecThread::Post(TToolMessageRecord record) {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_collect || m_abandoned) {
        return false;
    }
    m_queue.push_back(std::move(record));
    // The message's running number: the third one waits until m_handedCount reaches 3.
    const std::size_t posted = ++m_posted;
    lock.unlock();
    // Called unlocked because the woken main thread needs m_lock in HandOverPending. A hand-over
    // done before the lock is retaken is still seen, as the wait tests the counts first.
    m_wait.Wake();
    lock.lock();
    // The Errors window's limit and Stop take effect before the next line is read.
    m_handed.wait(lock, [&] { return m_handedCount >= posted || m_abandoned; });
    return m_collect && !m_abandoned && !m_cancel;
}

bool TExecThread::ParseLine(std::string_view line, const TToolEntry& patterns) {
    if (line.empty()) {
        return true;
    }
    const std::string* texts[] = {&patterns.msgHin, &patterns.msgWar, &patterns.msgErr,
                                  &patterns.msgFat};
    bool matched = false;
    // Severity 3 uses texts[2], the error pattern. The loop goes on after a match, so a line that
    // fits two patterns gives two messages.
    for (int severity = 1; severity <= 4; ++severity) {
        TToolMessageMatch match;
        const TPatternResult result =
            MatchMessagePattern(line, *texts[severity - 1], m_job.saved, match);
        if (result == TPatternResult::FormatError) {
            m_status = ToolStatusFormatError;
            return false;
        }
        if (result == TPatternResult::Matched) {
            matched = true;
            m_errorMatched = m_errorMatched || severity >= 3;
            TToolMessageRecord record{severity, match.file, match.message, match};
            if (!Post(std::move(record))) {
                return false;
            }
        }
    }
    // Past the limit further lines are dropped, so the first ones are kept. The excerpt is stored
    // as a string because line points into a buffer that ParseFile soon changes.
    if (!matched && m_keepUnmatched && m_unmatched.size() < MaxUnmatchedLines) {
        m_unmatched.push_back(TextExcerpt(line, MaxUnmatchedLength));
    }
    return true;
}

bool TExecThread::ParseOutputs(const TToolEntry& patterns) {
    if (!ParseFile(m_job.start.outputFile, ToolStatusOutputError, patterns)) {
        return false;
    }
    // With both streams in one file, a second pass would report each message twice.
    if (m_job.start.errorFile == m_job.start.outputFile) {
        return true;
    }
    if (!m_job.ownErrorFile.empty()) {
        // A file the tool did not write, or left where it cannot be opened, is no failure:
        // there is nothing to parse.
        return ParseFile(m_job.ownErrorFile, ToolStatusErrorOutputError, patterns, true);
    }
    return ParseFile(m_job.start.errorFile, ToolStatusErrorOutputError, patterns);
}

bool TExecThread::ParseFile(const std::string& path, int failStatus, const TToolEntry& patterns,
                            bool unopenedIsEmpty) {
    std::optional<TFileReader> in;
    try {
        in.emplace(path);
    } catch (const std::runtime_error&) {
        if (unopenedIsEmpty) {
            return true;
        }
        m_status = failStatus;
        return false;
    }
    // Lines of any length: what has no line end yet waits for the next piece.
    constexpr std::uint64_t PieceSize = 65536;
    std::string pending;
    for (std::uint64_t offset = 0;;) {
        std::string piece;
        try {
            piece = in->ReadAt(offset, PieceSize);
        } catch (const std::runtime_error&) {
            m_status = failStatus;
            return false;
        }
        if (piece.empty()) {
            break;
        }
        offset += piece.size();
        pending += piece;
        std::size_t start = 0;
        // Either character ends a line, so "ab\r\ncd" gives "ab", an empty line that ParseLine
        // skips, and "cd" left in pending. A "\r\n" split between two pieces therefore does no
        // harm.
        for (std::size_t end; (end = pending.find_first_of("\r\n", start)) != std::string::npos;
             start = end + 1) {
            if (m_cancel ||
                !ParseLine(std::string_view(pending).substr(start, end - start), patterns)) {
                return false;
            }
        }
        pending.erase(0, start);
    }
    // The last line may have no line end; an empty rest counts as success.
    return m_cancel ? false : ParseLine(pending, patterns);
}

void TExecThread::Run() {
    const TToolEntry& tool = m_job.tool;
    // The types of MS-DOS and 16-bit Windows programs have no start on this platform.
    if (tool.appTyp >= 1 && tool.appTyp <= 3) {
        m_status = ToolStatusUnsupported;
        return;
    }
    // A redirection file that cannot be opened has a status of its own.
    switch (OpenRedirections(m_job.start, m_startError)) {
    case TRedirection::None:
        break;
    case TRedirection::Input:
        m_status = ToolStatusInputError;
        return;
    case TRedirection::Output:
        m_status = ToolStatusOutputError;
        return;
    case TRedirection::Error:
        m_status = ToolStatusErrorOutputError;
        return;
    }
    std::optional<TChildProcess> child;
    try {
        child.emplace(TChildProcess::Start(m_job.start));
    } catch (const std::runtime_error& error) {
        m_status = ToolStatusNotStarted;
        m_startError = error.what();
        return;
    }
    // A tool that is not waited for yields no exit code and no messages, and a later Cancel no
    // longer reaches it.
    if (!tool.appWai) {
        child->Detach();
        m_status = ToolStatusDone;
        return;
    }
    std::optional<int> exitCode;
    // The loop tests whether an exit code is present, not its value, so exit code 0 ends it too.
    while (!(exitCode = child->WaitExit(50))) {
        if (m_cancel) {
            (void)child->Stop(CurrentClock(), m_job.stopGraceMs);
            m_status = ToolStatusStopped;
            return;
        }
    }
    // Set before parsing, so a non-zero exit code still counts as done; ParseFile and ParseLine
    // overwrite it on failure.
    m_status = ToolStatusDone;
    // Without redirection the output is the program's own: no exit code, nothing to parse.
    if (!tool.appRed) {
        return;
    }
    TToolEntry patterns = tool;
    // A failed tool's own words on why it failed ("file not recognized", an assembler's "Fatal
    // error") often fit none of its patterns; without them the user learns only the exit code.
    m_keepUnmatched = *exitCode != 0 && tool.nonZeroExitCode == TNonZeroExit::ErrMsg;
    if (*exitCode != 0 && tool.nonZeroExitCode != TNonZeroExit::Ignore) {
        // This message does not set m_errorMatched, so it does not hold back the unmatched lines
        // posted at the end.
        if (!Post({3,
                   m_job.group,
                   "Tool returned the exit code: " + std::to_string(*exitCode),
                   {}})) {
            return;
        }
        if (tool.nonZeroExitCode == TNonZeroExit::AllOutput) {
            if (!Post({3,
                       "",
                       "Error messages of the tool could not be parsed, complete output of the "
                       "tool is displayed below (if any):",
                       {}})) {
                return;
            }
            // Every output line becomes a message.
            patterns.msgHin.clear();
            patterns.msgWar.clear();
            patterns.msgFat = "$ERRMSG";
        }
    }
    if (!ParseOutputs(patterns) || m_errorMatched) {
        return;
    }
    // No pattern explained the failure: the lines that matched none are its explanation.
    for (std::string& line : m_unmatched) {
        if (!Post({3, "", std::move(line), {}})) {
            return;
        }
    }
}

// An exception leaving a thread function would end the whole program, so it becomes a status here.
// m_finished is set on either path, otherwise HandOverPending would never return true.
void TExecThread::Execute() noexcept {
    try {
        Run();
    } catch (const std::exception& error) {
        m_status = ToolStatusApiError;
        m_startError = error.what();
    }
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_wait.Wake();
}

} // namespace ds
