// The macro processor on driver-like templates of every shape the drivers use, each writing
// about 1 MB of C at 1x: a loop of in-line macros and a condition (Loop), arithmetic statements
// and expressions (Arith), number formats (Format), per-pass redefinitions (Redefine), a
// four-way condition chain (Chain), subroutine calls with arguments (Subroutine) and all of
// these mixed in one loop (Driver), and that mix once more run as a program outside the project
// runs it, through the public interface with everything made afresh for each output
// (Standalone). Each is timed beside a plain loop writing the same lines
// (the bound any generator meets); scripts/bench.sh times the Jinja2 twins of the templates
// (jinja_reference.py), which must write the plain loop's lines too.

#include "bench_support.h"

#include "template/i_macro_owner.h"
#include "template/macro_processor.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ds::bench {
namespace {

using TLines = std::vector<std::string>;

// A range holds at most 16385 values: larger inputs repeat the loop in an outer one.
std::string Loops(int iterations, int repeats) {
    // Opens both loops, so a template must close them with two %endfor lines, and it adds the
    // newline after the inner header itself. The inner variable has to be i, which the templates'
    // bodies use. Loops(10000, 10) gives "%for j from [1..10]" and "%for i from [1..10000]".
    return "%for j from [1.." + std::to_string(repeats) + "]\n%for i from [1.." +
           std::to_string(iterations) + "]";
}

// Newlines separate lines here and do not end them: "a\nb" gives two lines, while "a\n" gives "a"
// and an empty one. That is why the templates' last lines carry no newline.
TLines Lines(const std::string& text) {
    TLines lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = text.find('\n', from);
        // On the last line the length is npos, which substr cuts to what is left.
        lines.push_back(text.substr(from, end == std::string::npos ? end : end - from));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return lines;
}

// Appends one snprintf-formatted line.
template <typename... TArgs> void Put(TLines& out, const char* format, TArgs... args) {
    // snprintf returns the full length even when it had to cut the text, and that length is used
    // to build the string. A line must therefore stay below 200 characters.
    char line[200];
    const int n = std::snprintf(line, sizeof line, format, args...);
    out.emplace_back(line, std::size_t(n));
}

// %'Port' marks where the name ends, so that the "_SetBit" after it is not read as part of it;
// before "->" the plain %Port is enough. The %elif condition holds on every pass that reaches it,
// so it costs a comparison without changing the output. Last is redefined on each pass and read
// once after both loops.
TLines LoopTemplate(int iterations, int repeats) {
    return Lines("%define Port PTA\n"
                 "%define Mask 0x0F\n"
                 "/* Driver of %Port, generated */\n" +
                 Loops(iterations, repeats) +
                 "\n"
                 "%if for_last_mod4\n"
                 "/* %'Port' group ends at %i */\n"
                 "%elif %Mask == \"0x0F\"\n"
                 "/* %'Port' pin %i */\n"
                 "%endif\n"
                 "void %'Port'_SetBit%i(void)\n"
                 "{\n"
                 "  %Port->PDOR%i = (%Port->PDOR%i & ~%Mask) | (1u << (%i & 31u));\n"
                 "}\n"
                 "%define! Last %i\n"
                 "%endfor\n"
                 "%endfor\n"
                 "/* last %Last */");
}

TLines LoopPlain(int iterations, int repeats) {
    TLines out;
    out.emplace_back("/* Driver of PTA, generated */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            // The twin of for_last_mod4: true on each fourth pass and on the last one. Pass 4
            // writes "group ends at 4", pass 5 writes "pin 5".
            if (i % 4 == 0 || i == iterations) {
                Put(out, "/* PTA group ends at %d */", i);
            } else {
                Put(out, "/* PTA pin %d */", i);
            }
            Put(out, "void PTA_SetBit%d(void)", i);
            out.emplace_back("{");
            Put(out, "  PTA->PDOR%d = (PTA->PDOR%d & ~0x0F) | (1u << (%d & 31u));", i, i, i);
            out.emplace_back("}");
        }
    }
    // The inner loop ends on the same value in each repeat, so the template's Last is iterations
    // at any scale.
    Put(out, "/* last %d */", iterations);
    return out;
}

// The statements work on Addr in place, so their order matters: the multiplication must come
// before Base is added. Pass 3 gives 3 * 4 + 4096 = 4108 for ADDR, bit 3 for MASK and 4108 + 4 - 1
// = 4111 for LAST. In %:Bit%=8 the second percent sign is the remainder operator.
TLines ArithTemplate(int iterations, int repeats) {
    return Lines("%define Base 4096\n"
                 "%define Stride 4\n"
                 "/* Registers from %Base */\n" +
                 Loops(iterations, repeats) +
                 "\n"
                 "%:Addr=%i\n"
                 "%:Addr*=%Stride\n"
                 "%:Addr+=%Base\n"
                 "%:Bit=%i\n"
                 "%:Bit%=8\n"
                 "#define REG%'i'_ADDR %Addr\n"
                 "#define REG%'i'_MASK (1u << %Bit)\n"
                 "#define REG%'i'_LAST %EXPR(%Addr+%Stride-1)\n"
                 "%endfor\n"
                 "%endfor");
}

TLines ArithPlain(int iterations, int repeats) {
    TLines out;
    out.emplace_back("/* Registers from 4096 */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            // Base and Stride are written out as numbers here, and the 3 added below is Stride -
            // 1. A change to either define in the template must be made in both places.
            const int addr = i * 4 + 4096;
            Put(out, "#define REG%d_ADDR %d", i, addr);
            Put(out, "#define REG%d_MASK (1u << %d)", i, i % 8);
            Put(out, "#define REG%d_LAST %d", i, addr + 3);
        }
    }
    return out;
}

// Each number format meets its own width: the plain loop shows eight, four and two hex digits for
// l, w and b, decimal for d, and binary without leading zeros for B. Pass 300 gives V = 12150900,
// written "{ 0x00B96874, 0x6874, 0x2C, 300 }", and the bits 0b101100.
TLines FormatTemplate(int iterations, int repeats) {
    return Lines("/* Value table */\n" + Loops(iterations, repeats) +
                 "\n"
                 "%:V=%i\n"
                 "%:V*=40503\n"
                 "%:W=%V\n"
                 "%:W&=65535\n"
                 "%:B=%i\n"
                 "%:B&=255\n"
                 "  { 0x%#l%V, 0x%#w%W, 0x%#b%B, %#d%i },\n"
                 "#define VALUE%'i'_BITS 0b%#B%B\n"
                 "%endfor\n"
                 "%endfor");
}

std::string Binary(unsigned value) {
    std::string digits;
    // The body runs once even for zero, so 0 becomes "0" and not an empty string; pass 256 needs
    // this, as 256 & 255 is 0. Digits come out lowest first and are put in front: 44 becomes
    // 101100.
    do {
        digits.insert(digits.begin(), char('0' + (value & 1u)));
        value >>= 1;
    } while (value != 0);
    return digits;
}

TLines FormatPlain(int iterations, int repeats) {
    TLines out;
    out.emplace_back("/* Value table */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            // At 16000 passes the largest product is 648048000, which fits 32 bits, so neither
            // side wraps. More passes or a larger factor would have to keep to that.
            const unsigned v = unsigned(i) * 40503u;
            const unsigned b = unsigned(i) & 255u;
            Put(out, "  { 0x%08X, 0x%04X, 0x%02X, %d },", v, v & 65535u, b, i);
            // The temporary string lives until the whole call has ended, and Put copies the
            // characters before then.
            Put(out, "#define VALUE%d_BITS 0b%s", i, Binary(b).c_str());
        }
    }
    return out;
}

// Three symbols get a new value on every pass, and two of them depend on Bit, which is worked out
// first. Pass 9 has Bit = 1 and writes "void PTB9_Set(void) { PTB_DR1 |= (1u << 1); }" with its
// Clr twin. The %define line writes nothing, so the output starts with the first function.
TLines RedefineTemplate(int iterations, int repeats) {
    return Lines("%define Port PTB\n" + Loops(iterations, repeats) +
                 "\n"
                 "%:Bit=%i\n"
                 "%:Bit&=7\n"
                 "%define! Name %'Port'%i\n"
                 "%define! Mask (1u << %Bit)\n"
                 "%define! Reg %'Port'_DR%Bit\n"
                 "void %'Name'_Set(void) { %Reg |= %Mask; }\n"
                 "void %'Name'_Clr(void) { %Reg &= ~%Mask; }\n"
                 "%endfor\n"
                 "%endfor\n"
                 "/* last %Name */");
}

TLines RedefinePlain(int iterations, int repeats) {
    TLines out;
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            const int bit = i & 7;
            Put(out, "void PTB%d_Set(void) { PTB_DR%d |= (1u << %d); }", i, bit, bit);
            Put(out, "void PTB%d_Clr(void) { PTB_DR%d &= ~(1u << %d); }", i, bit, bit);
        }
    }
    Put(out, "/* last PTB%d */", iterations);
    return out;
}

// M runs through 1, 2, 3, 0, so the passes spread evenly over the four branches, and a quarter of
// them fail three conditions before reaching %else. The second %if joins a numeric comparison and
// an equality with an or.
TLines ChainTemplate(int iterations, int repeats) {
    return Lines("switch (mode) {\n" + Loops(iterations, repeats) +
                 "\n"
                 "%:M=%i\n"
                 "%:M%=4\n"
                 "%if M = \"0\"\n"
                 "  case %i:\n"
                 "    return MODE_IDLE;\n"
                 "%elif M = \"1\"\n"
                 "  case %i:\n"
                 "    return MODE_RUN | %M;\n"
                 "%elif M = \"2\"\n"
                 "  case %i:\n"
                 "    return MODE_WAIT;\n"
                 "%else\n"
                 "  case %i:\n"
                 "    return MODE_STOP;\n"
                 "%endif\n"
                 "%if i <. \"100\" | M == \"3\"\n"
                 "  /* checkpoint %i */\n"
                 "%endif\n"
                 "%endfor\n"
                 "%endfor\n"
                 "}");
}

TLines ChainPlain(int iterations, int repeats) {
    TLines out;
    out.emplace_back("switch (mode) {");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            const int m = i % 4;
            Put(out, "  case %d:", i);
            if (m == 0) {
                out.emplace_back("    return MODE_IDLE;");
            } else if (m == 1) {
                // m can only be 1 here; it is still formatted because the template expands %M on
                // this line.
                Put(out, "    return MODE_RUN | %d;", m);
            } else if (m == 2) {
                out.emplace_back("    return MODE_WAIT;");
            } else {
                out.emplace_back("    return MODE_STOP;");
            }
            // Passes 1 to 99 all write the checkpoint; from 100 on only those with remainder 3 do,
            // so 100, 101 and 102 write none and 103 does.
            if (i < 100 || m == 3) {
                Put(out, "  /* checkpoint %d */", i);
            }
        }
    }
    out.emplace_back("}");
    return out;
}

TLines SubroutineTemplate(int iterations, int repeats) {
    return Lines("%SUBROUTINE SetReg(Reg,Value,Note)\n"
                 "  setReg8(%Reg, %Value); /* %Note */\n"
                 "  (void)getReg8(%Reg);\n"
                 "%SUBROUTINE_END\n" +
                 Loops(iterations, repeats) +
                 "\n"
                 "%:R=%i\n"
                 "%:R&=15\n"
                 "%inclSUB SetReg(PORT%R,0x%#b%R,pin %i)\n"
                 "%endfor\n"
                 "%endfor");
}

TLines SubroutinePlain(int iterations, int repeats) {
    TLines out;
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            const int r = i & 15;
            Put(out, "  setReg8(PORT%d, 0x%02X); /* pin %d */", r, r, i);
            Put(out, "  (void)getReg8(PORT%d);", r);
        }
    }
    return out;
}

// What the drivers do in one loop: a redefinition per pass, arithmetic, number formats and a
// four-way chain.
TLines DriverTemplate(int iterations, int repeats) {
    // Pass 5 gives Offset = 5 * 8 + 256 = 296 and Kind = 1, so it writes TMR_CH5_MODE as
    // MODE_COMPARE, TMR_CH5_REG as 0x00000128 and TMR_CH5_VAL as 0x0005.
    return Lines("%define Device TMR\n"
                 "%define Base 256\n"
                 "/* %Device channel table */\n" +
                 Loops(iterations, repeats) +
                 "\n"
                 "%define! Channel %'Device'_CH%i\n"
                 "%:Offset=%i\n"
                 "%:Offset*=8\n"
                 "%:Offset+=%Base\n"
                 "%:Kind=%i\n"
                 "%:Kind%=4\n"
                 "%if Kind = \"0\"\n"
                 "#define %'Channel'_MODE MODE_OFF\n"
                 "%elif Kind = \"1\"\n"
                 "#define %'Channel'_MODE MODE_COMPARE\n"
                 "%elif Kind = \"2\"\n"
                 "#define %'Channel'_MODE MODE_CAPTURE\n"
                 "%else\n"
                 "#define %'Channel'_MODE MODE_PWM\n"
                 "%endif\n"
                 "#define %'Channel'_REG 0x%#l%Offset\n"
                 "#define %'Channel'_VAL 0x%#w%i\n"
                 "%endfor\n"
                 "%endfor");
}

TLines DriverPlain(int iterations, int repeats) {
    // Indexed by the remainder of the pass by 4, so the order must follow the template's chain,
    // with its %else branch last.
    static const char* const Modes[] = {"MODE_OFF", "MODE_COMPARE", "MODE_CAPTURE", "MODE_PWM"};
    TLines out;
    out.emplace_back("/* TMR channel table */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            Put(out, "#define TMR_CH%d_MODE %s", i, Modes[i % 4]);
            Put(out, "#define TMR_CH%d_REG 0x%08X", i, unsigned(i * 8 + 256));
            Put(out, "#define TMR_CH%d_VAL 0x%04X", i, unsigned(i));
        }
    }
    return out;
}

// The mix of Driver written as a program outside the project would write it, its chain four
// conditions long; StandaloneRun runs it as such a program does.
TLines StandaloneTemplate(int iterations, int repeats) {
    // The last branch tests for "3" where Driver has a plain %else, so a quarter of the passes
    // evaluate all four conditions. Sel is masked to 0 to 3, so exactly one branch is taken. Pass
    // 7 has Sel = 3 and Addr = 4124 and writes SRC_TEMP, 0x0000101C and 0x0003.
    return Lines("%define Device ADC\n"
                 "%define Base 4096\n"
                 "/* %Device result registers */\n" +
                 Loops(iterations, repeats) +
                 "\n"
                 "%define! Name %'Device'_R%i\n"
                 "%:Addr=%i\n"
                 "%:Addr*=4\n"
                 "%:Addr+=%Base\n"
                 "%:Sel=%i\n"
                 "%:Sel&=3\n"
                 "%if Sel = \"0\"\n"
                 "#define %'Name'_SRC SRC_LOW\n"
                 "%elif Sel = \"1\"\n"
                 "#define %'Name'_SRC SRC_HIGH\n"
                 "%elif Sel = \"2\"\n"
                 "#define %'Name'_SRC SRC_DIFF\n"
                 "%elif Sel = \"3\"\n"
                 "#define %'Name'_SRC SRC_TEMP\n"
                 "%endif\n"
                 "#define %'Name'_ADDR 0x%#l%Addr\n"
                 "#define %'Name'_MASK 0x%#w%Sel\n"
                 "%endfor\n"
                 "%endfor\n"
                 "/* last %Name */");
}

TLines StandalonePlain(int iterations, int repeats) {
    static const char* const Sources[] = {"SRC_LOW", "SRC_HIGH", "SRC_DIFF", "SRC_TEMP"};
    TLines out;
    out.emplace_back("/* ADC result registers */");
    for (int j = 0; j < repeats; ++j) {
        for (int i = 1; i <= iterations; ++i) {
            Put(out, "#define ADC_R%d_SRC %s", i, Sources[i & 3]);
            Put(out, "#define ADC_R%d_ADDR 0x%08X", i, unsigned(i * 4 + 4096));
            Put(out, "#define ADC_R%d_MASK 0x%04X", i, unsigned(i & 3));
        }
    }
    // Name is read after the loops have closed, so it still holds the value from the last pass.
    Put(out, "/* last ADC_R%d */", iterations);
    return out;
}

// One template and its twin. Both functions take the inner passes and the outer repeats, and for
// the same pair they must give the same lines, or the check ends the run.
struct TShape {
    // Also part of the benchmark's name and of the names of the files written for the shape, so it
    // must be unique and fit for a file name.
    const char* name;
    int iterations; // passes of the inner loop at 1x, for about 1 MB
    std::function<TLines(int, int)> makeTemplate;
    std::function<TLines(int, int)> plain;
    bool standalone = false; // timed as StandaloneRun runs it
};

// The benchmarks keep references to these entries and use them long after registration, so the
// table is static and must not change once built. Pass counts must stay within the 16385 values of
// a range; the largest here is 16000.
const std::vector<TShape>& Shapes() {
    static const std::vector<TShape> shapes = {
        {"Loop", 10000, LoopTemplate, LoopPlain},
        {"Arith", 12000, ArithTemplate, ArithPlain},
        {"Format", 16000, FormatTemplate, FormatPlain},
        {"Redefine", 11000, RedefineTemplate, RedefinePlain},
        {"Chain", 16000, ChainTemplate, ChainPlain},
        {"Subroutine", 15000, SubroutineTemplate, SubroutinePlain},
        {"Driver", 10000, DriverTemplate, DriverPlain},
        {"Standalone", 10000, StandaloneTemplate, StandalonePlain, true},
    };
    return shapes;
}

// No project, as the null owner has none, but a cancel read from a flag, as a status record's
// owner gives it: the processor alone is timed, with no call made for nothing after each line.
class TBenchOwner final : public TNullMacroOwner {
public:
    // Points into the owner itself, so the owner must outlive any processor that reads the flag.
    [[nodiscard]] const bool* CancelFlag() const override { return &m_cancel; }

private:
    // Nothing sets this, so a timed run is never cancelled.
    bool m_cancel = false;
};

// The run's output, or a message that stops the benchmark when the run reported anything.
class TCheckingOwner final : public TNullMacroOwner {
public:
    // Keeps the text of each message, whatever its other arguments say, so that even a mere remark
    // makes the check fail.
    void AddGroupMessage(std::uint32_t, std::string_view, std::string_view text) override {
        messages.emplace_back(text);
    }
    std::vector<std::string> messages;
};

// A new processor for each call, so its construction and destruction are part of the time. The
// source is already split into lines, and splitting is not.
TLines ProjectRun(const TLines& source, IMacroOwner& owner) {
    TMacroProcessor mp(owner);
    mp.SetAllowGlobalDefines(true);
    TLines output;
    TMacroProcParam param;
    param.sourceName = "Bench.drv";
    // The processor gets pointers to both line lists, so source and output have to live until
    // ProcessDriverFile returns.
    param.sourceLines = &source;
    param.destination = &output;
    mp.ProcessDriverFile(param);
    return output;
}

// What a program outside the project has: the public interface alone, an owner of its own that
// finds the template as a file in a folder, and nothing kept between runs.
class TFolderOwner final : public IMacroOwner {
public:
    explicit TFolderOwner(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    void AddGroupMessage(std::uint32_t, std::string_view, std::string_view text) override {
        messages.emplace_back(text);
    }
    [[nodiscard]] int BeanMessageClass() const override { return 0; }
    [[nodiscard]] int GenerationMode() const override { return 0; }
    [[nodiscard]] int ScriptPhase() const override { return 0; }
    void TemplateRunStarted() override { m_lines = 0; }
    void CountGeneratedLine() override { ++m_lines; }
    void ClearPendingGeneration() override {}
    [[nodiscard]] bool BeanVersionEnabled() const override { return false; }
    [[nodiscard]] bool ManifestGenerationEnabled() const override { return false; }
    [[nodiscard]] bool CancelRequested() const override { return false; }
    [[nodiscard]] const bool* CancelFlag() const override { return nullptr; }
    [[nodiscard]] ITemplateComponent* CpuComponent() const override { return nullptr; }
    // The way the template reaches the processor in StandaloneRun, which sets a name and no lines.
    // The file is read again on each call, so every timed run pays for it. A file that cannot be
    // opened gives nullopt, while an empty one gives an empty list.
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const override {
        std::ifstream file(m_folder / name, std::ios::binary);
        if (!file) {
            return std::nullopt;
        }
        std::vector<std::string> lines;
        // Moving the string out is fine, as getline clears it before filling it again. The newline
        // that ends the file adds no empty line, so the lines come back exactly as
        // StandaloneFolder was given them.
        for (std::string line; std::getline(file, line);) {
            lines.push_back(std::move(line));
        }
        return lines;
    }
    [[nodiscard]] std::int64_t DataFileAge(std::string_view) const override { return -1; }
    [[nodiscard]] std::string ProjectDir() const override { return {}; }
    // This owner has nowhere to save, so both save calls answer that nothing was saved.
    [[nodiscard]] std::optional<std::string> SaveToTempFile(const std::vector<std::string>&,
                                                            std::string_view) override {
        return std::nullopt;
    }
    [[nodiscard]] bool SaveLinesAsking(const std::vector<std::string>&, std::string_view) override {
        return false;
    }
    [[nodiscard]] std::optional<std::string> CompilerText(TCompilerText) const override {
        return std::nullopt;
    }
    [[nodiscard]] int NumberFormatOption(int) const override { return 0; }
    // The sign comes apart from the magnitude, which may therefore use all 64 bits: true with 5
    // gives "-5". The style is ignored, and the assembler form below gives the same text.
    [[nodiscard]] std::string FormatHighLevelNumber(int, bool negative,
                                                    std::uint64_t value) const override {
        return (negative ? "-" : "") + std::to_string(value);
    }
    [[nodiscard]] std::string FormatAsmNumber(int style, bool negative,
                                              std::uint64_t value) const override {
        return FormatHighLevelNumber(style, negative, value);
    }
    std::vector<std::string> messages;

private:
    std::filesystem::path m_folder;
    std::int64_t m_lines = 0;
};

// The template's file, written once for the shape and scale.
std::filesystem::path StandaloneFolder(const TShape& shape, int scale, const TLines& source) {
    std::filesystem::path folder;
    std::random_device random;
    // create_directories returns false when the folder is already there, so the loop draws a new
    // number until it has made one itself. The caller deletes the folder with all it holds, so it
    // must never be one that something else made.
    do {
        folder = std::filesystem::temp_directory_path() /
                 ("ds_macro_bench_" + std::to_string(random()) + "_" + std::to_string(scale));
    } while (!std::filesystem::create_directories(folder));
    // The name must match the sourceName that StandaloneRun sets. The stream closes when the
    // function returns, so the file is complete before a run reads it.
    std::ofstream file(folder / (std::string(shape.name) + ".drv"), std::ios::binary);
    for (const std::string& line : source) {
        file << line << '\n';
    }
    return folder;
}

// One output as a program outside the project makes it: a fresh owner, processor and symbol
// table, the template read from its file and parsed, the lines joined into the text it writes.
std::string StandaloneRun(const TShape& shape, const std::filesystem::path& folder,
                          std::vector<std::string>* messages = nullptr) {
    TFolderOwner owner(folder);
    TMacroProcessor mp(owner);
    TSymbolList symbols;
    mp.SetPrgDefines(&symbols);
    TLines output;
    TMacroProcParam param;
    // sourceLines stays unset, so the text has to come from the owner's LoadDataFile under this
    // name.
    param.sourceName = std::string(shape.name) + ".drv";
    param.destination = &output;
    mp.ProcessDriverFile(param);
    std::string text;
    // The lengths are added up first, one extra for each newline, so that the text is allocated
    // once and does not grow while the lines are joined.
    std::size_t size = 0;
    for (const std::string& line : output) {
        size += line.size() + 1;
    }
    text.reserve(size);
    for (const std::string& line : output) {
        text += line;
        text += '\n';
    }
    // Only the check asks for the messages; the timed runs pass nothing and skip this.
    if (messages != nullptr) {
        *messages = std::move(owner.messages);
    }
    return text;
}

// Must end every line with a newline, the last one too, just as StandaloneRun does, since the two
// texts are compared whole.
std::string Joined(const TLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// The size the lines would have as text, without building it: "ab" and an empty line count 3 + 1 =
// 4. It equals the length of Joined for the same lines, so the MB counters of all shapes mean the
// same.
std::size_t Bytes(const TLines& lines) {
    std::size_t n = 0;
    for (const std::string& l : lines) {
        n += l.size() + 1;
    }
    return n;
}

// The plain loop's lines, for the Jinja2 twin to be compared with: DS_BENCH_MACRO_LINES=FOLDER
// writes FOLDER/SHAPE.SCALEx.txt.
void WriteReference(const TShape& shape, int scale, const TLines& lines) {
    // Both checks call this last, after the comparison has passed, so the files hold only lines
    // that the project wrote as well. A repeated check replaces the file with the same content,
    // named for example Loop.10x.txt.
    const char* folder = std::getenv("DS_BENCH_MACRO_LINES");
    if (folder == nullptr) {
        return;
    }
    std::filesystem::create_directories(folder);
    std::ofstream file(std::filesystem::path(folder) /
                           (std::string(shape.name) + "." + std::to_string(scale) + "x.txt"),
                       std::ios::binary);
    for (const std::string& line : lines) {
        file << line << '\n';
    }
}

// Goes through the very function that is timed, file reading included. Messages are looked at
// before the text, because a reported error usually explains the difference and is the more useful
// thing to print.
void CheckStandalone(const TShape& shape, int iterations, int scale,
                     const std::filesystem::path& folder) {
    std::vector<std::string> messages;
    const std::string text = StandaloneRun(shape, folder, &messages);
    const TLines plain = shape.plain(iterations, scale);
    if (!messages.empty()) {
        Disagree(std::string("macro processor: the ") + shape.name + " template reports \"" +
                 messages.front() + "\"");
    }
    if (text != Joined(plain)) {
        Disagree(std::string("macro processor: the ") + shape.name +
                 " template and the plain loop write different text");
    }
    WriteReference(shape, scale, plain);
}

void Check(const TShape& shape, int iterations, int scale) {
    // This owner collects messages; the timed loop uses another one, so whatever the template
    // reports has to be caught here.
    TCheckingOwner owner;
    const TLines project = ProjectRun(shape.makeTemplate(iterations, scale), owner);
    const TLines plain = shape.plain(iterations, scale);
    if (!owner.messages.empty()) {
        Disagree(std::string("macro processor: the ") + shape.name + " template reports \"" +
                 owner.messages.front() + "\"");
    }
    if (project != plain) {
        // Prints just the first difference, with its index counted from 0. When one output is
        // merely longer, the common part has no difference, no line is printed and only the
        // general message below appears.
        for (std::size_t i = 0; i < std::min(project.size(), plain.size()); ++i) {
            if (project[i] != plain[i]) {
                std::fprintf(stderr, "line %zu: \"%s\" != \"%s\"\n", i, project[i].c_str(),
                             plain[i].c_str());
                break;
            }
        }
        Disagree(std::string("macro processor: the ") + shape.name +
                 " template and the plain loop write different lines");
    }
    WriteReference(shape, scale, plain);
}

// The scale goes in as the outer loop's repeats, so a 10x run does the same inner passes ten times
// over. DS_BENCH_QUICK shrinks the inner passes alone: 12000 become 120.
void RegisterMacro() {
    for (const TShape& shape : Shapes()) {
        for (const int scale : {1, 10}) {
            const int iterations = int(Scaled(std::size_t(shape.iterations)));
            const std::string prefix =
                std::string("Macro/") + shape.name + "/" + std::to_string(scale) + "x/";
            if (shape.standalone) {
                benchmark::RegisterBenchmark(
                    (prefix + "Project").c_str(),
                    [&shape, iterations, scale](benchmark::State& state) {
                        // The library may call this function several times while it looks for an
                        // iteration count. Each call makes, checks and removes a folder of its
                        // own, all outside the timed loop.
                        const std::filesystem::path folder =
                            StandaloneFolder(shape, scale, shape.makeTemplate(iterations, scale));
                        CheckStandalone(shape, iterations, scale, folder);
                        std::size_t bytes = 0;
                        for (auto _ : state) {
                            bytes = StandaloneRun(shape, folder).size();
                        }
                        std::filesystem::remove_all(folder);
                        state.counters["MB"] = double(bytes) / 1e6;
                    })
                    ->Unit(benchmark::kMillisecond);
            } else {
                benchmark::RegisterBenchmark((prefix + "Project").c_str(),
                                             [&shape, iterations, scale](benchmark::State& state) {
                                                 Check(shape, iterations, scale);
                                                 // Built once ahead of the loop, so the time covers
                                                 // processing the template and not putting it
                                                 // together.
                                                 const TLines source =
                                                     shape.makeTemplate(iterations, scale);
                                                 TBenchOwner owner;
                                                 std::size_t bytes = 0;
                                                 for (auto _ : state) {
                                                     // Bytes walks the whole result inside the timed
                                                     // loop, here and in the plain loop alike, so its
                                                     // small cost falls on both sides.
                                                     bytes = Bytes(ProjectRun(source, owner));
                                                 }
                                                 state.counters["MB"] = double(bytes) / 1e6;
                                             })
                    ->Unit(benchmark::kMillisecond);
            }
            // Registered for every shape, the standalone one too. It makes the lines but does not
            // join them, so beside Standalone it leaves out the joining that the project's side
            // pays for.
            benchmark::RegisterBenchmark((prefix + "PlainLoop").c_str(),
                                         [&shape, iterations, scale](benchmark::State& state) {
                                             std::size_t bytes = 0;
                                             for (auto _ : state) {
                                                 bytes = Bytes(shape.plain(iterations, scale));
                                             }
                                             state.counters["MB"] = double(bytes) / 1e6;
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Runs before main, at a point where statics of other source files may not be ready. Shapes builds
// its table inside the function on first call, so it does not depend on that order.
const bool MacroRegistered = (RegisterMacro(), true);

} // namespace
} // namespace ds::bench
