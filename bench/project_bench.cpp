// A project's life on the sample chip at 1, 10, 30 and 100 beans, made through the model's own
// API: loading it, re-checking it, saving it, a first generation into a folder without generated
// files, a second generation with nothing changed, and, as the floor, writing the same generated
// files with a plain loop that flushes each as the generation flushes its destinations. Loading,
// re-checking and saving are timed up to 1,000 beans too, also for a project file that holds one
// bean's section many times over (the sample's timer, every copy under the same name), and their
// growth from 100 to 1,000 beans is timed again in pairs of runs close together.
//
// Before anything is timed, every project is generated once with the model's repeat caches off
// and once with them on: the generated files must agree byte for byte.

#include "bench_support.h"

#include "codegen/model_services.h"
#include "cpu/cpu_bean.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/repeat_caches.h"
#include "project/bean.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds::bench {
namespace {

namespace fs = std::filesystem;

// Files of a folder tree by path relative to it, each with its bytes.
using TFiles = std::map<std::string, std::string>;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text with what tells when it was written left out: the dates of the written modules that
// the generation records ("HeaderAge=", "CodeAge=") and the date and time of a listing's header.
std::string WithoutTimes(std::string text) {
    static const std::regex Times(
        R"((HeaderAge|CodeAge)=[0-9]+|[0-9]{4}-[0-9]{2}-[0-9]{2}, [0-9]{2}:[0-9]{2})");
    return std::regex_replace(text, Times, "<time>");
}

TFiles FilesUnder(const fs::path& root) {
    TFiles files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The undo copies a later generation keeps are no output of it.
        if (entry.is_regular_file() && entry.path().extension() != ".undo") {
            files[fs::relative(entry.path(), root).string()] = WithoutTimes(ReadAll(entry.path()));
        }
    }
    return files;
}

// Makes the project current for a scope, as the shell does when it opens one.
class TCurrent final {
public:
    explicit TCurrent(TProjectStd& project) { MakeProjectCurrent(&project); }
    ~TCurrent() { MakeProjectCurrent(nullptr); }
    TCurrent(const TCurrent&) = delete;
    TCurrent& operator=(const TCurrent&) = delete;
};

// One start of the model on a copy of the shipped data tree, for the whole run.
class TBenchModel final {
public:
    TBenchModel() {
        char pattern[] = "/tmp/ds-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            Disagree("cannot make a temporary folder");
        }
        m_root = pattern;
        fs::copy(DS_DATA_DIR, m_root / "Install", fs::copy_options::recursive);
        fs::create_directories(m_root / "Xdg");
        fs::create_directories(m_root / "Home");
        m_model = StartModel(
            {{(m_root / "Install").string(), (m_root / "Xdg").string(), (m_root / "Home").string()},
             {},
             &ProgramCpuGenServices()});
    }
    ~TBenchModel() {
        m_model.reset();
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    TBenchModel(const TBenchModel&) = delete;
    TBenchModel& operator=(const TBenchModel&) = delete;

    [[nodiscard]] const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
    std::unique_ptr<TModelServices> m_model;
};

TBenchModel& Model() {
    static THeadlessResponder responder;
    static TMessageResponderScope answering(responder);
    static TBenchModel model;
    return model;
}

TInspItem* FindItem(TComp* comp, std::string_view symbol, bool event = false) {
    auto* const bean = dynamic_cast<TBean*>(comp);
    TInspList* const list =
        bean == nullptr ? nullptr : (event ? bean->EventList() : bean->PropertyList());
    return list != nullptr ? list->FindItemBySymbol(symbol) : nullptr;
}

void SetItem(TComp* comp, std::string_view symbol, std::string_view text, bool event = false) {
    TInspItem* const item = FindItem(comp, symbol, event);
    if (item == nullptr) {
        Disagree("a sample bean lacks the item " + std::string(symbol));
    }
    item->setText(std::string(text));
}

// The project of `beans` beans besides the CPU, as a new user makes it: the chip's three timers
// and its serial channel first, then pins on the chip's free pins, then software lamps. Saved as
// Projects/PN/PN.ks; answers the file.
std::string MakeProject(int beans) {
    const std::string name = "P" + std::to_string(beans);
    const fs::path dir = Model().Root() / "Projects" / name;
    fs::create_directories(dir);
    const std::string file = (dir / (name + ".ks")).string();
    TProjectStd project;
    const TCurrent current(project);
    project.SetFileName(file);
    auto* const cpu =
        dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
    if (cpu == nullptr) {
        Disagree("the sample chip's CPU bean cannot be made");
    }
    cpu->SetDestLanguage("ANSI C");
    cpu->SetDestCompiler("AVR GCC");
    static const std::vector<std::string> Pins = {"PB0", "PB1", "PB2", "PB3", "PB4", "PB5",
                                                  "PC0", "PC1", "PC2", "PC3", "PC4", "PC5",
                                                  "PD2", "PD3", "PD4", "PD5", "PD6", "PD7"};
    static const std::vector<std::string> Periods = {"1 ms", "10 ms", "100 ms"};
    std::size_t pin = 0;
    for (int i = 0; i < beans; ++i) {
        if (i < 3) {
            SetItem(project.AddBean("PeriodicTimer", "", true, false, false), "Period",
                    Periods[std::size_t(i)]);
        } else if (i == 3) {
            TComp* const serial = project.AddBean("SerialPort", "", true, false, false);
            SetItem(serial, "Baud", "9600 baud");
            for (const char* event : {"OnRxChar", "OnTxEmpty", "OnError"}) {
                SetItem(serial, event, "yes", true);
            }
        } else if (pin < Pins.size()) {
            TComp* const bean = project.AddBean("DigitalPin", "", true, false, false);
            SetItem(bean, "Bit", Pins[pin]);
            SetItem(bean, "Direction", pin % 2 == 0 ? "output" : "input");
            ++pin;
        } else {
            (void)project.AddBean("NoticeLamp", "", true, false, false);
        }
    }
    if (!project.RecheckAll()) {
        Disagree(name + " does not check clean");
    }
    project.SyncEventModules();
    if (!project.Save(false, false)) {
        Disagree(name + " cannot be saved");
    }
    project.SetModifiedFlag(false);
    return file;
}

// Removes what a generation made, leaving the project's own files.
void RemoveGenerated(const fs::path& dir, const std::set<std::string>& own) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (own.count(entry.path().filename().string()) == 0) {
            fs::remove_all(entry.path());
        }
    }
}

void Generate(TProjectStd& project) {
    IGenerationDriver& driver = GenerationDriver();
    if (!driver.prepareGeneration(project)) {
        Disagree(project.Status().ProjectName + ": the generation did not start");
    }
    driver.generateCode(project);
    if (project.LastGenerationFailed()) {
        Disagree(project.Status().ProjectName + ": the generation failed");
    }
}

// Writes each file through a flushed temporary file renamed over it, as a generation replaces a
// destination that must survive a crash.
void PlainWrite(const fs::path& dir, const TFiles& files) {
    for (const auto& [name, bytes] : files) {
        const fs::path target = dir / name;
        fs::create_directories(target.parent_path());
        const std::string temp = target.string() + ".tmp";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()) ||
            ::fsync(fd) != 0) {
            Disagree("the plain loop cannot write " + temp);
        }
        ::close(fd);
        fs::rename(temp, target);
    }
}

// The sample project file with its timer's section N times: each copy under the timer's name
// (Projects/CN/CN.ks), or each under a name of its own, PT2 and on (Projects/DN/DN.ks). Answers
// the file.
std::string MakeCopiesProject(int copies, bool distinct) {
    const fs::path sample = Model().Root() / "Install" / "Projects" / "TimerUart" / "TimerUart.ks";
    std::string text = ReadAll(sample);
    const std::size_t start = text.find("[PeriodicTimer:PTmr1]");
    const std::size_t end = text.find("[SerialPort:Ser1]");
    if (start == std::string::npos || end == std::string::npos || end < start) {
        Disagree("the sample project has no timer section before its serial port");
    }
    const std::string section = text.substr(start, end - start);
    std::string more;
    for (int i = 1; i < copies; ++i) {
        std::string copy = section;
        for (std::size_t at = copy.find("PTmr1"); distinct && at != std::string::npos;
             at = copy.find("PTmr1", at)) {
            copy.replace(at, 5, "PT" + std::to_string(i + 1));
        }
        more += copy;
    }
    text.insert(end, more);
    const std::string name = (distinct ? "D" : "C") + std::to_string(copies);
    const fs::path dir = Model().Root() / "Projects" / name;
    fs::create_directories(dir);
    const fs::path file = dir / (name + ".ks");
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
}

// The project files of the scale steps, made once each: N copies of the sample's timer, under
// names of their own or all under one.
const std::string& ScaleFile(int beans, bool copies) {
    static std::map<std::pair<int, bool>, std::string> files;
    auto it = files.find({beans, copies});
    if (it == files.end()) {
        it = files.emplace(std::pair{beans, copies}, MakeCopiesProject(beans, !copies)).first;
    }
    return it->second;
}

// A step timed on a project of the scale steps loaded once, given the project's file.
using TLoadedStep = void (*)(TProjectStd&, const std::string&);

// Timers sharing the chip's timer do not check clean: their errors are what is checked.
void RecheckStep(TProjectStd& project, const std::string&) {
    (void)project.RecheckAll();
}

void SaveStep(TProjectStd& project, const std::string& file) {
    project.SetModifiedFlag(true);
    if (!project.Save(false, false)) {
        Disagree(file + " cannot be saved");
    }
}

void RegisterLoadedStep(const std::string& name, int beans, bool copies, TLoadedStep step) {
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        const std::string& file = ScaleFile(beans, copies);
        TProjectStd project;
        const TCurrent current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        for (auto _ : state) {
            step(project, file);
        }
        project.SetModifiedFlag(false);
    })->Unit(benchmark::kMillisecond);
}

// Loading, re-checking and saving a project of the scale steps: what grows with the beans.
void RegisterScaleSteps(const std::string& prefix, int beans, bool copies) {
    benchmark::RegisterBenchmark((prefix + "Load").c_str(), [=](benchmark::State& state) {
        const std::string& file = ScaleFile(beans, copies);
        for (auto _ : state) {
            auto project = std::make_unique<TProjectStd>();
            const TCurrent current(*project);
            TTemplateInfo info;
            project->Load(file, info, 0);
            state.PauseTiming();
            project->SetModifiedFlag(false);
            project.reset();
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);
    RegisterLoadedStep(prefix + "Recheck", beans, copies, RecheckStep);
    RegisterLoadedStep(prefix + "Save", beans, copies, SaveStep);
}

// Seconds one run of a scale step takes on the project of the given beans.
using TStepTimer = std::function<double(int beans)>;

template <typename Work> double Seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of a few times.
double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// The growth of a step from 100 to 1,000 beans, timed in pairs. This machine's speed drifts for
// minutes at a time, so medians taken apart, one size after the other, may compare two speeds;
// the two sizes of a pair are timed within a few seconds and meet one speed. Each size of a pair
// runs once untimed and then again and again for a third of a second (three runs at least), and
// its median run is taken, so both settle into the caches and the heap as the repeated runs of
// the scale steps do; a few runs after the other size are still slower. The counter "growth" is
// the median ratio of the pairs, "ms100" and "ms1000" the median times of the two sizes.
void TimeGrowth(benchmark::State& state, const TStepTimer& timer) {
    std::vector<double> ratios;
    std::vector<double> medians[2];
    for (auto _ : state) {
        for (const int i : {0, 1}) {
            const int beans = i == 0 ? 100 : 1000;
            (void)timer(beans);
            std::vector<double> runs;
            double spent = 0;
            while (runs.size() < 3 || spent < 1.0 / 3) {
                runs.push_back(timer(beans));
                spent += runs.back();
            }
            medians[i].push_back(Median(runs));
        }
        state.SetIterationTime(medians[0].back() + medians[1].back());
        ratios.push_back(medians[1].back() / medians[0].back());
    }
    state.counters["growth"] = Median(ratios);
    state.counters["ms100"] = Median(medians[0]) * 1e3;
    state.counters["ms1000"] = Median(medians[1]) * 1e3;
}

void RegisterGrowth(const std::string& name, std::function<TStepTimer()> makeTimer) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [=](benchmark::State& state) { TimeGrowth(state, makeTimer()); })
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

// The projects of 100 and 1,000 beans of one shape, loaded once for the re-checks and saves of
// a growth pair.
class TLoadedPair final {
public:
    explicit TLoadedPair(bool copies) {
        for (const int beans : {100, 1000}) {
            auto& project = m_projects[beans];
            project = std::make_unique<TProjectStd>();
            const TCurrent current(*project);
            TTemplateInfo info;
            project->Load(ScaleFile(beans, copies), info, 0);
        }
    }
    ~TLoadedPair() {
        for (auto& [beans, project] : m_projects) {
            project->SetModifiedFlag(false);
        }
    }
    TLoadedPair(const TLoadedPair&) = delete;
    TLoadedPair& operator=(const TLoadedPair&) = delete;
    TProjectStd& Project(int beans) { return *m_projects.at(beans); }

private:
    std::map<int, std::unique_ptr<TProjectStd>> m_projects;
};

// A step of the growth pairs on projects loaded once.
void RegisterLoadedGrowth(const std::string& name, bool copies, TLoadedStep step) {
    RegisterGrowth(name, [copies, step]() -> TStepTimer {
        auto pair = std::make_shared<TLoadedPair>(copies);
        return [pair, copies, step](int beans) {
            TProjectStd& project = pair->Project(beans);
            const std::string& file = ScaleFile(beans, copies);
            const TCurrent current(project);
            return Seconds([&] { step(project, file); });
        };
    });
}

// Loading, re-checking and saving from 100 to 1,000 beans as growth pairs.
void RegisterGrowthSteps(const std::string& prefix, bool copies) {
    RegisterGrowth(prefix + "Load", [copies]() -> TStepTimer {
        return [copies](int beans) {
            auto project = std::make_unique<TProjectStd>();
            const TCurrent current(*project);
            TTemplateInfo info;
            const double seconds =
                Seconds([&] { project->Load(ScaleFile(beans, copies), info, 0); });
            project->SetModifiedFlag(false);
            return seconds;
        };
    });
    RegisterLoadedGrowth(prefix + "Recheck", copies, RecheckStep);
    RegisterLoadedGrowth(prefix + "Save", copies, SaveStep);
}

// One project of the group, made once, with its generated files as the uncached run wrote them.
struct TCase {
    std::string file;
    fs::path dir;
    std::set<std::string> own; // the folder's entries before any generation
    TFiles generated;          // what a first generation adds, by relative path
};

TFiles GenerateFresh(const TCase& c) {
    RemoveGenerated(c.dir, c.own);
    TProjectStd project;
    const TCurrent current(project);
    TTemplateInfo info;
    project.Load(c.file, info, 0);
    Generate(project);
    project.SetModifiedFlag(false);
    TFiles files = FilesUnder(c.dir);
    for (const std::string& own : c.own) {
        files.erase(own);
    }
    return files;
}

void Compare(const TFiles& made, const TFiles& uncached, const std::string& what) {
    if (made == uncached) {
        return;
    }
    for (const auto& [name, bytes] : uncached) {
        const auto it = made.find(name);
        if (it == made.end()) {
            Disagree(what + ": " + name + " is missing");
        }
        if (it->second != bytes) {
            std::istringstream a(it->second);
            std::istringstream b(bytes);
            std::string la;
            std::string lb;
            while (std::getline(a, la) && std::getline(b, lb) && la == lb) {
            }
            Disagree(what + ": " + name + " differs from the uncached run's: \"" + la +
                     "\" against \"" + lb + "\"");
        }
    }
    for (const auto& [name, bytes] : made) {
        if (uncached.count(name) == 0) {
            Disagree(what + ": " + name + " was not written by the uncached run");
        }
    }
}

// The case of a project file: its generated files checked, cached against uncached, once.
TCase MakeCase(std::string file, const std::string& dumpName) {
    TCase c;
    c.file = std::move(file);
    c.dir = fs::path(c.file).parent_path();
    for (const auto& entry : fs::directory_iterator(c.dir)) {
        c.own.insert(entry.path().filename().string());
    }
    {
        const TRepeatCachesOff off;
        c.generated = GenerateFresh(c);
    }
    Compare(GenerateFresh(c), c.generated, c.file + " (first generation)");
    {
        // The second generation, nothing changed, writes the same files; so does a third of the
        // same project, which leaves out the beans' driver runs and takes their results, and a
        // fourth, which also takes the beans' symbols kept from the third.
        TProjectStd project;
        const TCurrent current(project);
        TTemplateInfo info;
        project.Load(c.file, info, 0);
        for (const char* what :
             {" (second generation)", " (third generation)", " (fourth generation)"}) {
            Generate(project);
            TFiles files = FilesUnder(c.dir);
            for (const std::string& own : c.own) {
                files.erase(own);
            }
            Compare(files, c.generated, c.file + what);
        }
        std::uint64_t leftOut = 0;
        int keptSymbols = 0;
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            leftOut += project.GetBean(i)->DriverRunsLeftOut();
            if (const auto* bean = dynamic_cast<const TBean*>(project.GetBean(i))) {
                keptSymbols += bean->KeptSymbolsTaken();
            }
        }
        Expect(leftOut > 0, c.file + ": the third generation left out no driver run");
        Expect(keptSymbols > 0, c.file + ": the fourth generation took no kept symbols");
        project.SetModifiedFlag(false);
    }
    // DS_BENCH_DUMP=FOLDER keeps the generated files (times left out) for a comparison between
    // two builds: FOLDER/PN/...
    if (const char* dump = std::getenv("DS_BENCH_DUMP")) {
        const fs::path root = fs::path(dump) / dumpName;
        for (const auto& [name, bytes] : c.generated) {
            fs::create_directories((root / name).parent_path());
            std::ofstream(root / name, std::ios::binary) << bytes;
        }
    }
    return c;
}

TCase& Case(int beans) {
    static std::map<int, TCase> cases;
    auto it = cases.find(beans);
    if (it == cases.end()) {
        (void)Model();
        it = cases.emplace(beans, MakeCase(MakeProject(beans), "P" + std::to_string(beans))).first;
    }
    return it->second;
}

// The shipped TimerUart sample project, in the model's copy of the data tree.
TCase& SampleCase() {
    static TCase c =
        MakeCase((Model().Root() / "Install" / "Projects" / "TimerUart" / "TimerUart.ks").string(),
                 "TimerUart");
    return c;
}

// What a user waits for on opening the sample project and generating it: loading, re-checking
// and a first generation into a folder without generated files.
void SampleFirstGeneration(benchmark::State& state) {
    const TCase& c = SampleCase();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveGenerated(c.dir, c.own);
        auto project = std::make_unique<TProjectStd>();
        state.ResumeTiming();
        const TCurrent current(*project);
        TTemplateInfo info;
        project->Load(c.file, info, 0);
        if (!project->RecheckAll()) {
            Disagree(c.file + " does not re-check clean");
        }
        Generate(*project);
        state.PauseTiming();
        project->SetModifiedFlag(false);
        project.reset();
        state.ResumeTiming();
    }
}

void RegisterProject() {
    // Under CTest only the small projects run, once: their outputs are what is checked.
    const bool quick = std::getenv("DS_BENCH_QUICK") != nullptr;
    benchmark::RegisterBenchmark("Project/TimerUart/FirstGeneration", SampleFirstGeneration)
        ->Unit(benchmark::kMillisecond);
    // Loading, re-checking and saving of the sample's timer copied up to 1,000 times, under
    // names of their own and under one name.
    for (const int beans : {1, 10, 100, 300, 1000}) {
        if (quick && beans > 10) {
            continue;
        }
        RegisterScaleSteps("ProjectDistinct/" + std::to_string(beans) + "/", beans, false);
        RegisterScaleSteps("ProjectCopies/" + std::to_string(beans) + "/", beans, true);
    }
    if (!quick) {
        RegisterGrowthSteps("ProjectGrowth/Distinct/", false);
        RegisterGrowthSteps("ProjectGrowth/Copies/", true);
    }
    for (const int beans : {1, 10, 30, 100}) {
        if (quick && beans > 10) {
            continue;
        }
        const std::string prefix = "Project/" + std::to_string(beans) + "/";
        benchmark::RegisterBenchmark((prefix + "Load").c_str(), [=](benchmark::State& state) {
            const TCase& c = Case(beans);
            for (auto _ : state) {
                auto project = std::make_unique<TProjectStd>();
                const TCurrent current(*project);
                TTemplateInfo info;
                project->Load(c.file, info, 0);
                state.PauseTiming();
                project->SetModifiedFlag(false);
                project.reset();
                state.ResumeTiming();
            }
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "Recheck").c_str(), [=](benchmark::State& state) {
            const TCase& c = Case(beans);
            TProjectStd project;
            const TCurrent current(project);
            TTemplateInfo info;
            project.Load(c.file, info, 0);
            for (auto _ : state) {
                if (!project.RecheckAll()) {
                    Disagree(c.file + " does not re-check clean");
                }
            }
            project.SetModifiedFlag(false);
        })->Unit(benchmark::kMillisecond);
        // The check a generation's start asks for when nothing changed since the last one.
        benchmark::RegisterBenchmark((prefix + "RecheckUnchanged").c_str(),
                                     [=](benchmark::State& state) {
                                         const TCase& c = Case(beans);
                                         TProjectStd project;
                                         const TCurrent current(project);
                                         TTemplateInfo info;
                                         project.Load(c.file, info, 0);
                                         const std::uint64_t full = project.FullRecheckCount();
                                         for (auto _ : state) {
                                             (void)project.RecheckAllIfChanged();
                                         }
                                         if (project.FullRecheckCount() != full) {
                                             Disagree(c.file + " is checked again unchanged");
                                         }
                                         project.SetModifiedFlag(false);
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "Generate").c_str(), [=](benchmark::State& state) {
            const TCase& c = Case(beans);
            TProjectStd project;
            const TCurrent current(project);
            TTemplateInfo info;
            project.Load(c.file, info, 0);
            for (auto _ : state) {
                state.PauseTiming();
                RemoveGenerated(c.dir, c.own);
                state.ResumeTiming();
                Generate(project);
            }
            project.SetModifiedFlag(false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "Regenerate").c_str(), [=](benchmark::State& state) {
            const TCase& c = Case(beans);
            TProjectStd project;
            const TCurrent current(project);
            TTemplateInfo info;
            project.Load(c.file, info, 0);
            Generate(project);
            for (auto _ : state) {
                Generate(project);
            }
            project.SetModifiedFlag(false);
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "PlainLoop").c_str(), [=](benchmark::State& state) {
            const TCase& c = Case(beans);
            for (auto _ : state) {
                state.PauseTiming();
                RemoveGenerated(c.dir, c.own);
                state.ResumeTiming();
                PlainWrite(c.dir, c.generated);
            }
            state.counters["files"] = double(c.generated.size());
        })->Unit(benchmark::kMillisecond);
    }
}

const bool ProjectRegistered = (RegisterProject(), true);

} // namespace
} // namespace ds::bench
