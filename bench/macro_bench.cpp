// The macro processor: a driver template whose loop of 10,000 iterations expands in-line
// macros, conditions and a define into about 1 MB of C, against a plain loop writing the same
// lines (the bound any generator meets).

#include "bench_support.h"

#include "template/i_macro_owner.h"
#include "template/macro_processor.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ds::bench {
namespace {

constexpr int BaseIterations = 10000;

// A range holds at most 16385 values: larger inputs repeat the loop in an outer one.
std::vector<std::string> Template(int iterations, int repeats) {
    return {
        "%define Port PTA",
        "%define Mask 0x0F",
        "/* Driver of %Port, generated */",
        "%for j from [1.." + std::to_string(repeats) + "]",
        "%for i from [1.." + std::to_string(iterations) + "]",
        "%if for_last_mod4",
        "/* %'Port' group ends at %i */",
        "%elif %Mask == \"0x0F\"",
        "/* %'Port' pin %i */",
        "%endif",
        "void %'Port'_SetBit%i(void)",
        "{",
        "  %Port->PDOR%i = (%Port->PDOR%i & ~%Mask) | (1u << (%i & 31u));",
        "}",
        "%define! Last %i",
        "%endfor",
        "%endfor",
        "/* last %Last */",
    };
}

// No project, as the null owner has none, but a cancel read from a flag, as a status record's
// owner gives it: the processor alone is timed, with no call made for nothing after each line.
class TBenchOwner final : public TNullMacroOwner {
public:
    [[nodiscard]] const bool* CancelFlag() const override { return &m_cancel; }

private:
    bool m_cancel = false;
};

std::vector<std::string> ProjectRun(const std::vector<std::string>& source) {
    TBenchOwner owner;
    TMacroProcessor mp(owner);
    mp.SetAllowGlobalDefines(true);
    std::vector<std::string> output;
    TMacroProcParam param;
    param.sourceName = "Bench.drv";
    param.sourceLines = &source;
    param.destination = &output;
    mp.ProcessDriverFile(param);
    return output;
}

std::vector<std::string> PlainRun(int iterations, int repeats) {
    std::vector<std::string> out;
    char line[160];
    out.emplace_back("/* Driver of PTA, generated */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            const int n = (i % 4 == 0 || i == iterations)
                              ? std::snprintf(line, sizeof line, "/* PTA group ends at %d */", i)
                              : std::snprintf(line, sizeof line, "/* PTA pin %d */", i);
            out.emplace_back(line, std::size_t(n));
            const int m = std::snprintf(line, sizeof line, "void PTA_SetBit%d(void)", i);
            out.emplace_back(line, std::size_t(m));
            out.emplace_back("{");
            const int k = std::snprintf(
                line, sizeof line, "  PTA->PDOR%d = (PTA->PDOR%d & ~0x0F) | (1u << (%d & 31u));", i,
                i, i);
            out.emplace_back(line, std::size_t(k));
            out.emplace_back("}");
        }
    }
    const int n = std::snprintf(line, sizeof line, "/* last %d */", iterations);
    out.emplace_back(line, std::size_t(n));
    return out;
}

std::size_t Bytes(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& l : lines) {
        n += l.size() + 1;
    }
    return n;
}

void Check(int iterations, int repeats) {
    static int checked = 0;
    if (checked == iterations * repeats) {
        return;
    }
    const auto project = ProjectRun(Template(iterations, repeats));
    const auto plain = PlainRun(iterations, repeats);
    if (project != plain) {
        for (std::size_t i = 0; i < std::min(project.size(), plain.size()); ++i) {
            if (project[i] != plain[i]) {
                std::fprintf(stderr, "line %zu: \"%s\" != \"%s\"\n", i, project[i].c_str(),
                             plain[i].c_str());
                break;
            }
        }
        Disagree("macro processor: the template and the plain loop write different lines");
    }
    checked = iterations * repeats;
}

void Register() {
    for (const int scale : {1, 10}) {
        const int iterations = int(Scaled(BaseIterations));
        const std::string prefix = "Macro/Loop/" + std::to_string(scale) + "x/";
        benchmark::RegisterBenchmark((prefix + "Project").c_str(), [=](benchmark::State& state) {
            Check(iterations, scale);
            const auto source = Template(iterations, scale);
            std::size_t bytes = 0;
            for (auto _ : state) {
                bytes = Bytes(ProjectRun(source));
            }
            state.counters["MB"] = double(bytes) / 1e6;
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "PlainLoop").c_str(), [=](benchmark::State& state) {
            Check(iterations, scale);
            std::size_t bytes = 0;
            for (auto _ : state) {
                bytes = Bytes(PlainRun(iterations, scale));
            }
            state.counters["MB"] = double(bytes) / 1e6;
        })->Unit(benchmark::kMillisecond);
    }
}

const bool Registered = (Register(), true);

} // namespace
} // namespace ds::bench
