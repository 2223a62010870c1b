// Sectioned text: reading a million fields through the typed readers (each field by its type:
// numbers, yes/no values, texts) against a plain getline + find loop over the same bytes that
// only cuts the values out, with the peak heap each holds while reading. Before timing, the
// typed values must be the loop's texts read as their types.

#include "bench_support.h"

#include "foundation/sectioned_text.h"

#include <sstream>
#include <string>

namespace ds::bench {
namespace {

// Generates one text of sections with twenty fields each and times two readers over it, each
// folding what it reads into a checksum. Input builds the text once per scale and compares
// ProjectRead with GetlineTyped before handing it out; the benchmarks then time ProjectRead and
// GetlineRead. Text, ProjectRead and GetlineTyped share one rule: the type of field k follows from
// k % 4. Changing it in one of them means changing it in all three. The benchmarks are registered
// during static initialisation, by the constant at the end.
constexpr std::size_t BaseFields = 1000000;
constexpr std::size_t FieldsPerSection = 20;

struct TNames {
    std::vector<std::string> sections;
    std::vector<std::string> fields;
    TNames() {
        for (int i = 0; i < 100; ++i) {
            sections.push_back("Section" + std::to_string(i));
        }
        for (std::size_t k = 0; k < FieldsPerSection; ++k) {
            fields.push_back("Field" + std::to_string(k));
        }
    }
};

// Built on the first call, which comes while Input makes the text, so the timed reads find the
// names ready.
const TNames& Names() {
    static const TNames names;
    return names;
}

// Written with the project's own writers.
std::string Text(std::size_t fields) {
    const TNames& n = Names();
    TLines lines;
    // Whole sections are written, so the count rounds up: 50 fields give i = 0, 1 and 2, which is
    // 60 fields. ProjectRead uses the same condition and so expects the same number of sections.
    for (std::size_t i = 0; i * FieldsPerSection < fields; ++i) {
        WriteSection(lines, n.sections[i % 100], i > 0);
        for (std::size_t k = 0; k < FieldsPerSection; ++k) {
            switch (k % 4) {
            case 0:
                // Section 2, field 4 holds 2 * 7919 + 4 = 15842. The values are not negative, so
                // the reader's fallback of -1 cannot be mistaken for one.
                WriteInt64Field(lines, n.fields[k], std::int64_t(i * 7919 + k));
                break;
            case 1:
                WriteBoolField(lines, n.fields[k], (i + k) % 3 == 0);
                break;
            case 2:
                WriteStrField(lines, n.fields[k], "Component value " + std::to_string(i));
                break;
            default:
                WriteStrField(lines, n.fields[k], "x");
                break;
            }
        }
    }
    return JoinLines(lines);
}

// What a reader adds to its checksum for a value of each type.
void AddInt(TChecksum& sum, std::int64_t v) {
    // The raw bytes of the number are added, not its digits, so both sides must pass the same
    // 64-bit type to get equal sums.
    sum.Add(std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
}
void AddBool(TChecksum& sum, bool v) {
    // Both typed readers come through here, so the spelling of the flag in the text does not reach
    // the sum.
    sum.Add(v ? "1" : "0");
}

std::uint64_t ProjectRead(std::string_view text, std::size_t fields) {
    const TNames& n = Names();
    const TLineIndex lines(text);
    TChecksum sum;
    // Section names repeat after 100 sections, so Section0 comes again at i = 100. The position
    // carried from call to call tells the two apart.
    int cursor = 0;
    for (std::size_t i = 0; i * FieldsPerSection < fields; ++i) {
        Expect(FindSection(lines, cursor, n.sections[i % 100]), "project read: section missing");
        for (std::size_t k = 0; k < FieldsPerSection; ++k) {
            switch (k % 4) {
            case 0:
                AddInt(sum, ReadInt64Field(lines, cursor, n.fields[k], -1));
                break;
            case 1:
                AddBool(sum, ReadBoolField(lines, cursor, n.fields[k], false));
                break;
            // Covers remainders 2 and 3, both texts. "?" is not among the written texts, so
            // falling back to it would change the sum.
            default:
                sum.Add(ReadStrField(lines, cursor, n.fields[k], "?"));
                break;
            }
        }
    }
    return sum.value;
}

// The getline loop's values read as their types, for the check alone.
std::uint64_t GetlineTyped(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    TChecksum sum;
    std::size_t k = 0;
    while (std::getline(in, line)) {
        // The first '=' ends the name; a later one stays part of the value.
        const std::size_t eq = line.find('=');
        if (line.starts_with('[')) {
            // Types go by position within the section, so the count restarts at each header.
            k = 0;
        } else if (eq != std::string::npos && !line.starts_with(';')) {
            const std::string value = line.substr(eq + 1);
            if (k % 4 == 0) {
                AddInt(sum, std::stoll(value));
            } else if (k % 4 == 1) {
                // Any text other than "Yes" counts as false.
                AddBool(sum, value == "Yes");
            } else {
                sum.Add(value);
            }
            // Only value lines are counted; a blank or comment line must not shift the types of
            // the fields after it.
            ++k;
        }
    }
    return sum.value;
}

// Adds the value texts as they stand, through views into the line, so nothing is converted or
// copied out. Its sum therefore differs from ProjectRead's, and the two are not compared.
std::uint64_t GetlineRead(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    TChecksum sum;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && !line.starts_with('[') && !line.starts_with(';')) {
            sum.Add(std::string_view(line).substr(eq + 1));
        }
    }
    return sum.value;
}

const std::string& Input(int scale) {
    static std::string texts[2];
    std::string& t = texts[scale == 1 ? 0 : 1];
    // An empty string marks a text not built yet. Both texts then live until the program ends, so
    // the returned reference stays valid.
    if (t.empty()) {
        t = Text(Scaled(BaseFields) * std::size_t(scale));
        Expect(ProjectRead(t, Scaled(BaseFields) * std::size_t(scale)) == GetlineTyped(t),
               "sectioned text: the typed readers and the getline loop read different values");
    }
    return t;
}

void ReportPeak(benchmark::State& state, const THeapCount& heap, std::int64_t before,
                std::size_t textSize) {
    // The text is counted for both readers although it was allocated before the baseline. With a
    // text of 20 MB and a peak 5 MB above the baseline the result is (5 + 20) / 20 = 1.25; 1.0
    // means the reader held nothing of its own.
    state.counters["peak/text"] =
        double(heap.Peak() - before + std::int64_t(textSize)) / double(textSize);
    state.counters["MB"] = double(textSize) / 1e6;
}

void RegisterSectionedText() {
    for (const int scale : {1, 10}) {
        const std::string prefix = "SectionedText/Read/" + std::to_string(scale) + "x/";
        benchmark::RegisterBenchmark((prefix + "Project").c_str(), [=](benchmark::State& state) {
            const std::string& text = Input(scale);
            const std::size_t fields = Scaled(BaseFields) * std::size_t(scale);
            // Created after Input has returned, so that building and checking the text comes
            // before the baseline is taken.
            const THeapCount heap;
            const std::int64_t before = heap.Now();
            for (auto _ : state) {
                benchmark::DoNotOptimize(ProjectRead(text, fields));
            }
            ReportPeak(state, heap, before, text.size());
        })->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((prefix + "Getline").c_str(), [=](benchmark::State& state) {
            const std::string& text = Input(scale);
            const THeapCount heap;
            const std::int64_t before = heap.Now();
            for (auto _ : state) {
                benchmark::DoNotOptimize(GetlineRead(text));
            }
            ReportPeak(state, heap, before, text.size());
        })->Unit(benchmark::kMillisecond);
    }
}

// The comma expression runs the registration for its effect while the program's statics are
// initialised; the value itself is just true.
const bool SectionedTextRegistered = (RegisterSectionedText(), true);

} // namespace
} // namespace ds::bench
