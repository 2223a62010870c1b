// fault_runner: runs the batch program's test of a project tree, or a save of a project, once
// for each line it reads, each run in a process of its own forked from one that started the
// model as the batch program does, so that hundreds of runs need one start. A run may have a
// disk fault armed (platform/disk_faults.h): a call that fails once, every write or flush that
// fails from a call on (a full disk), or the process killed at a call. check_files_under_faults.py
// drives it.
//
// Usage: fault_runner [-WD=USER_ROOT]; then on standard input one run per line, fields separated
// by tabs:
//   gen FOLDER PLAN LOG          the batch program's test of the projects below FOLDER
//   save PROJECT STAMP PLAN LOG  the project loaded, its modification stamp set, saved with its
//                                generation information (exit 0 only when saved without error)
// PLAN is "none", "count" (the run's disk calls written to LOG.calls), "eio:N", "enospc:N" or
// "kill:N". Each line is answered with "rc CODE", the run's exit code (128 + a signal).

#include "codegen/model_services.h"
#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/clock.h"
#include "platform/disk_faults.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/batch_test_run.h"
#include "shell/command_line.h"
#include "shell/model_auto_test_project.h"
#include "shell/project_auto_test.h"
#include "shell/tool_gen_services.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ds {
namespace {

std::vector<std::string> ErrorWindowLines() {
    std::vector<std::string> lines;
    const TKS_Sts* const status = CurrentStatus();
    if (status != nullptr && status->ErrorAdapter) {
        (void)status->ErrorAdapter->List().CopyLines(lines);
    }
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) {
        fields.push_back(field);
    }
    return fields;
}

// "none", "count", "eio:N", "enospc:N", "kill:N".
std::optional<TDiskFaultPlan> PlanOf(const std::string& text) {
    if (text == "none") {
        return std::nullopt;
    }
    TDiskFaultPlan plan;
    if (text == "count") {
        return plan;
    }
    const std::size_t colon = text.find(':');
    const std::string kind = text.substr(0, colon);
    plan.at = std::stoull(text.substr(colon + 1));
    if (kind == "enospc") {
        plan.kind = TDiskFaultPlan::TKind::FailFromThere;
        plan.error = ENOSPC;
        plan.kinds = DiskCallBit(TDiskCall::Write) | DiskCallBit(TDiskCall::Flush);
    } else if (kind == "kill") {
        plan.kind = TDiskFaultPlan::TKind::Kill;
    } else if (kind != "eio") {
        throw std::runtime_error("unknown plan: " + text);
    }
    return plan;
}

constexpr const char* CallNames[] = {"open", "write", "flush", "rename", "remove"};

void WriteCalls(const std::string& file) {
    std::ofstream out(file);
    for (const TDiskCallRecord& record : RecordedDiskCalls()) {
        out << CallNames[static_cast<int>(record.call)] << '\t' << record.path << '\n';
    }
}

// The project loaded, its stamp set (so that a saved file differs from the one before), then the
// project and its generation information saved.
int SaveProject(const std::string& file, long long stamp) {
    TModelAutoTestProject project(ErrorWindowLines);
    if (!project.LoadProject(file) || project.Project() == nullptr) {
        std::fprintf(stderr, "Cannot open project: %s\n", file.c_str());
        return 2;
    }
    TProjectStd& loaded = *project.Project();
    loaded.SetModificationStamp(stamp);
    loaded.SetModifiedFlag(true);
    const bool saved = loaded.Save(true, false);
    const int errors = loaded.Status().ErrorReport().ErrorCount();
    std::printf("%s errors=%d\n", saved ? "SAVE OK" : "SAVE FAILED", errors);
    return saved && errors == 0 ? 0 : 1;
}

// The system's time, with the waits of the write retries passed at once: a full disk stays full,
// so the run ends as it would, without its seconds of sleep.
class TNoWaitClock final : public IClock {
public:
    [[nodiscard]] std::int64_t NowMs() const override { return m_system.NowMs() + m_slept; }
    void SleepMs(std::int64_t ms) override { m_slept += ms > 0 ? ms : 0; }

private:
    TSystemClock m_system;
    std::int64_t m_slept = 0;
};

// One run in a child process: its output to the log, its disk calls armed as planned.
int RunChild(const std::vector<std::string>& fields) {
    const bool gen = fields[0] == "gen";
    const std::string& plan = fields[gen ? 2 : 3];
    const std::string& log = fields[gen ? 3 : 4];
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::close(out);
    }
    TNoWaitClock clock;
    SetCurrentClock(&clock);
    ArmDiskFaults(PlanOf(plan), plan == "count");
    int code = 2;
    try {
        if (gen) {
            TAutoTestOptions options;
            options.startFolder = fields[1] + "/";
            code = TestProjectTree(options, ErrorWindowLines);
        } else {
            code = SaveProject(fields[1], std::stoll(fields[2]));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    if (plan == "count") {
        WriteCalls(log + ".calls");
    }
    std::fflush(nullptr);
    return code;
}

int Serve() {
    for (std::string line; std::getline(std::cin, line);) {
        const std::vector<std::string> fields = Fields(line);
        if (fields.size() != (!fields.empty() && fields[0] == "gen" ? 4U : 5U)) {
            std::cout << "error bad line: " << line << std::endl;
            continue;
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // As the batch program ends once its run is done: nothing of the parent's state is
            // torn down, and a kill cuts the run short just the same.
            ::_exit(RunChild(fields));
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) {
            std::cout << "error fork" << std::endl;
            continue;
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::cout << "rc " << code << std::endl;
    }
    return 0;
}

int Run(const std::vector<std::string>& parameters) {
    THeadlessResponder responder;
    const TMessageResponderScope answering(responder);
    const TDataRootInputs roots = DataRootInputsFromEnvironment();
    InitDataRoots(roots);
    const std::string defaultRoot = UserDataRoot();
    const TBatchCommandLine line = ReadBatchCommandLine(parameters);
    if (!line.messages.empty()) {
        std::fprintf(stderr, "%s\n", line.messages.front().text.c_str());
        return 2;
    }
    const std::string chosenRoot = UserDataRoot();
    const std::unique_ptr<TModelServices> model = StartModel(
        {roots, chosenRoot != defaultRoot ? chosenRoot : std::string(), &ProgramCpuGenServices()});
    // A child forked while another thread holds a lock would wait on it for ever.
    const auto threads = std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                       std::filesystem::directory_iterator());
    if (threads != 1) {
        std::fprintf(stderr, "the model started %ld threads; runs cannot be forked\n",
                     static_cast<long>(threads));
        return 2;
    }
    return Serve();
}

} // namespace
} // namespace ds

int main(int argc, char** argv) {
    const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return ds::Run(parameters);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
