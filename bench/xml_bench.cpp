// XML storage: reading a settings document through the storage against expat and pugixml on the
// same bytes, from memory and from a file, and writing it against a plain appender that produces
// the same bytes.

#include "bench_support.h"

#include "foundation/xml_storage.h"
#include "platform/file_system.h"

#include <expat.h>
#include <pugixml.hpp>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ds::bench {
namespace {

// Typed is written by the storage itself with indentation, a banner comment in each section,
// and read as a program reads its settings: every value through the typed reads, the
// properties through the "if at" forms.
enum class TDocKind { Plain, Comments, LineLists, Typed };
// Builds settings documents of four kinds and times reading and writing them. For reading,
// Document makes the text, puts the same bytes in a file and requires equal checksums from the
// readers before any timing; the benchmarks then use its cached copy. For writing, the storage's
// output must first equal TPlainAppender's byte for byte. Writers and readers are tied together by
// the shared pools and by the order of sections and fields, so a change to what is written needs
// the same change in the reading functions. Only one document is cached at a time.
constexpr std::array<const char*, 4> KindNames{"Plain", "Comments", "LineLists", "Typed"};
// Outer sections at 1x: about 2 MB of text (20 MB at 10x).
constexpr std::size_t BaseSections = 4400;
// Sets both the number of names in the pool and how many properties the writers put in a section;
// the readers walk the pool instead.
constexpr int PropCount = 8;

// Pools the writers pick names and values from, so that building them costs neither writer.
struct TPools {
    std::vector<std::string> sections;
    std::vector<std::string> values;
    std::vector<std::string> props;
    std::vector<std::string> code;
    TPools() {
        for (int i = 0; i < 64; ++i) {
            sections.push_back("Bean_" + std::to_string(i));
            // Every third value holds characters that have to be escaped, the rest are plain
            // digits: 3 gives "Component 3 <a> & /path/21" and 4 gives "4938268". The largest
            // product, 63 * 1234567 = 77777721, still fits an int.
            values.push_back(i % 3 == 0 ? "Component " + std::to_string(i) + " <a> & /path/" +
                                              std::to_string(i * 7)
                                        : std::to_string(i * 1234567));
        }
        for (int k = 0; k < PropCount; ++k) {
            props.push_back("Prop" + std::to_string(k));
        }
        for (int k = 0; k < 6; ++k) {
            // For k = 2 the line is "    PORT2->DATA = (PORT2->DATA & ~0x12u) | value;". It
            // contains '&' and '>', which a CDATA block carries without escaping.
            code.push_back("    PORT" + std::to_string(k) + "->DATA = (PORT" + std::to_string(k) +
                           "->DATA & ~0x" + std::to_string(10 + k) + "u) | value;");
        }
    }
};

// Built on first use, which is in the preparation or check before a timed loop, so no benchmark
// pays for it.
const TPools& Pools() {
    static const TPools pools;
    return pools;
}

// The writing order, and the order in which ProjectRead asks for the fields.
constexpr std::array<const char*, 4> FieldNames{"Name", "Kind", "Address", "Enabled"};

// Writes the document through any writer with the storage's writing calls.
template <typename Writer> void WriteDocument(Writer& w, TDocKind kind, std::size_t sections) {
    const TPools& p = Pools();
    w.BeginSection("Project", false);
    for (std::size_t i = 0; i < sections; ++i) {
        // Names come round again after 64 sections, so readers must go by position, not look a
        // section up by name from the top.
        const std::string& name = p.sections[i % 64];
        w.BeginSection(name, false);
        if (kind == TDocKind::Comments) {
            w.WriteComment("settings of one bean, section " + std::to_string(i % 1000));
        }
        for (std::size_t f = 0; f < FieldNames.size(); ++f) {
            // Stepping by 5 gives the fields of one section different values, and the remainder
            // wraps the index: section 62, field 1 takes value 67 % 64 = 3.
            w.WriteString(FieldNames[f], p.values[(i + f * 5) % 64]);
        }
        // ProjectRead repeats this condition to know which sections hold a Code block; the two
        // must stay the same.
        if (kind == TDocKind::LineLists && i % 4 == 0) {
            w.WriteLines("Code", p.code);
        }
        w.BeginSection("Properties", false);
        if (kind == TDocKind::Comments) {
            w.WriteComment("properties");
        }
        for (int k = 0; k < PropCount; ++k) {
            // Section 30, property 2 takes value (90 + 2) % 64 = 28.
            w.WriteString(p.props[std::size_t(k)], p.values[(i * 3 + std::size_t(k)) % 64]);
        }
        // The first argument is the enclosing section, the second the one being closed. The
        // outermost section passes an empty name for the first.
        w.EndSection(name, "Properties", false);
        w.EndSection("Project", name, false);
    }
    w.EndSection("", "Project", false);
}

// The same bytes as the storage writes, appended directly: the bound a writer can reach.
class TPlainAppender {
public:
    std::string out;

    // The unused bool is there because WriteDocument makes the same calls on either writer.
    void BeginSection(std::string_view name, bool) {
        out += '<';
        out += name;
        // Markup lines end in a lone carriage return, with no line feed. The write check compares
        // bytes, so this has to match the storage exactly.
        out += ">\r";
    }
    void EndSection(std::string_view, std::string_view name, bool) {
        out += "</";
        out += name;
        out += ">\r";
    }
    void WriteComment(std::string_view text) {
        out += "<!--";
        out += text; // the benchmark's comments hold no "-->"
        // No line end follows a comment; the next element starts on the same line.
        out += "-->";
    }
    void WriteString(std::string_view name, std::string_view value) {
        out += '<';
        out += name;
        out += " v=\"";
        for (const char c : value) {
            // Without the unsigned type a byte above 127 could be negative, pass the test for
            // codes below 32 and give wrong digits.
            const auto code = static_cast<unsigned char>(c);
            // Carriage returns are left out of the value altogether, while a line feed goes
            // through the escape below as "&#10;".
            if (c == '\r') {
                continue;
            }
            if (code < 32 || code > 126 || c == '"' || c == '&' || c == '/' || c == '<' ||
                c == '>' || c == '\\' || c == '`' || c == '~') {
                out += "&#";
                // Writes the code in decimal without leading zeros. '&' is 38, so the hundreds are
                // skipped and the result is "&#38;"; '~' is 126 and gives 1, then 12 % 10 = 2,
                // then 6, so "&#126;".
                if (code >= 100) {
                    out += char('0' + code / 100);
                }
                if (code >= 10) {
                    out += char('0' + code / 10 % 10);
                }
                out += char('0' + code % 10);
                out += ';';
            } else {
                out += c;
            }
        }
        out += "\"/>\r";
    }
    void WriteLines(std::string_view name, const std::vector<std::string>& lines) {
        out += '<';
        out += name;
        out += "><![CDATA[";
        for (const std::string& line : lines) {
            out += line; // the benchmark's lines hold no "]]>"
            // Lines inside the block end in "\r\n", unlike the lone "\r" after elements. XML
            // parsers turn both into "\n" before handing text on.
            out += "\r\n";
        }
        out += "]]></";
        out += name;
        out += ">\r";
    }
};

std::string ProjectWrite(TDocKind kind, std::size_t sections) {
    TXML_Storage storage(1);
    WriteDocument(storage, kind, sections);
    return storage.Output();
}

std::string PlainWrite(TDocKind kind, std::size_t sections) {
    TPlainAppender w;
    WriteDocument(w, kind, sections);
    // A member is not moved on return by itself; without the explicit move the whole document
    // would be copied, and that copy would be timed as part of writing.
    return std::move(w.out);
}

// --- Reading ---------------------------------------------------------------------------------

// The typed document: decimal and hexadecimal numbers, flags and fractions that every reader
// converts exactly.
std::string TypedWrite(std::size_t sections) {
    const TPools& p = Pools();
    TXML_Storage w(1);
    w.SetPrettyOutput(true);
    w.BeginSection("Project", false);
    // The longest text is "0x", eight digits and the closing zero, 11 bytes.
    char hex[32];
    for (std::size_t i = 0; i < sections; ++i) {
        const std::string& name = p.sections[i % 64];
        w.BeginSection(name, false);
        w.WriteComment("---------------- " + name + " ----------------");
        w.WriteInt64("Index", std::int64_t(i));
        // The product is cut to 32 bits after multiplying, so eight digits always suffice. Section
        // 1 gives 0x9E3779B1 and section 2 gives 0x3C6EF362. The first is already above the signed
        // 32-bit range, so the readers must take this field as a 64-bit number.
        std::snprintf(hex, sizeof hex, "0x%08llX",
                      static_cast<unsigned long long>(i * 2654435761u & 0xFFFFFFFFu));
        w.WriteString("Mask", hex);
        w.WriteBool("Enabled", i % 3 != 0);
        // Quarters and halves are exact in binary, and the whole part stays below 1000, so a float
        // holds the value without rounding. Section 1002 gives "2.25" and section 7 gives "7.5". A
        // fraction such as .1 would differ between the storage's float and pugixml's double.
        w.WriteString("Ratio", std::to_string(i % 1000) + (i % 2 == 0 ? ".25" : ".5"));
        w.WriteString("Name", p.values[i % 64]);
        w.BeginSection("Properties", false);
        for (int k = 0; k < PropCount; ++k) {
            // Early sections give negative numbers, so the sign is read too: section 0 starts at
            // -1000, section 40 at 1240 - 1000 = 240.
            w.WriteInt64(p.props[std::size_t(k)], std::int64_t(i * 31) + k - 1000);
        }
        w.EndSection(name, "Properties", false);
        w.EndSection("Project", name, false);
    }
    w.EndSection("", "Project", false);
    return w.Output();
}

// Adds the bytes of the value as stored, so its type matters as much as its value.
// ProjectTypedRead and PugiTypedSum must add matching types in the same order, or equal numbers
// would still give different sums.
template <typename T> void AddNumber(TChecksum& sum, T x) {
    char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    sum.Add(std::string_view(bytes, sizeof x));
}

// Expects the storage to stand inside Project, where ProjectRead leaves it. The reads follow
// TypedWrite's order field by field.
std::uint64_t ProjectTypedRead(TXML_Storage& s, std::size_t sections) {
    const TPools& p = Pools();
    TChecksum sum;
    for (std::size_t i = 0; i < sections; ++i) {
        const std::string name = s.ReadSectionName();
        Expect(name == p.sections[i % 64], "project read: wrong section name");
        AddNumber(sum, s.ReadInteger("Index", -1));
        AddNumber(sum, s.ReadInt64("Mask", -1));
        AddNumber(sum, s.ReadBool("Enabled", false));
        // Widened to double because PugiTypedSum adds a double; the four bytes of a float would
        // not match its eight.
        AddNumber(sum, double(s.ReadFloat("Ratio", -1)));
        sum.Add(s.ReadString("Name", "?"));
        Expect(s.FindSection("Properties"), "project read: no Properties section");
        for (const std::string& prop : p.props) {
            AddNumber(sum, s.ReadIntegerIfAt(prop, -1));
        }
        Expect(s.FindSectionEnd(name, "Properties"), "project read: Properties not closed");
        Expect(s.FindSectionEnd("Project", name), "project read: section not closed");
    }
    return sum.value;
}

std::uint64_t ProjectRead(std::string_view text, TDocKind kind, std::size_t sections) {
    const TPools& p = Pools();
    TXML_Storage s(0);
    // The text has to be set before the first search. A new storage is made on each call, so its
    // setup is part of the time measured.
    s.SetText(text);
    Expect(s.FindSection("Project"), "project read: no Project section");
    if (kind == TDocKind::Typed) {
        return ProjectTypedRead(s, sections);
    }
    TChecksum sum;
    // Kept outside the loop so that one list serves all the Code blocks.
    TLines lines;
    for (std::size_t i = 0; i < sections; ++i) {
        const std::string name = s.ReadSectionName();
        Expect(name == p.sections[i % 64], "project read: wrong section name");
        // The values are only summed, as pugixml's are read in place: views, no copies.
        for (const char* field : FieldNames) {
            // No pool value is "?", so a field that fell back to it would change the sum and fail
            // the check.
            sum.Add(s.ReadStringView(field, "?"));
        }
        // The block was written between the fields and Properties, so it is read at that same
        // point.
        if (kind == TDocKind::LineLists && i % 4 == 0) {
            s.ReadLines("Code", lines);
            for (const std::string& line : lines) {
                sum.Add(line);
            }
        }
        Expect(s.FindSection("Properties"), "project read: no Properties section");
        for (const std::string& prop : p.props) {
            sum.Add(s.ReadStringView(prop, "?"));
        }
        // Arguments go as in EndSection: the enclosing section first, then the one that ends.
        Expect(s.FindSectionEnd(name, "Properties"), "project read: Properties not closed");
        Expect(s.FindSectionEnd("Project", name), "project read: section not closed");
    }
    return sum.value;
}

// A program reading its settings from a file: the bytes are read whole, then the storage reads.
std::uint64_t ProjectFileRead(const std::string& path, TDocKind kind, std::size_t sections) {
    const std::string text = ReadFileBytes(path);
    return ProjectRead(text, kind, sections);
}

// Lines of a CDATA block as expat delivers it (line ends already made "\n").
void AddLines(TChecksum& sum, std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        // Adds each line without its "\n", as ProjectRead adds the lines it gets. "a\nb\n" adds
        // "a" and "b" and no empty third line, because start then equals the size; a last line
        // without "\n" is still added, and an empty text adds nothing.
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        sum.Add(text.substr(start, end - start));
        start = end + 1;
    }
}

// Expat's handlers are plain function pointers and cannot capture, so what they share travels in
// this struct through the user data pointer.
struct TExpatState {
    TChecksum sum;
    bool inCData = false;
    // Collects the block, since expat may deliver its text in several calls.
    std::string cdata;
};

std::uint64_t ExpatRead(std::string_view text) {
    TExpatState state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &state);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char** atts) {
        auto* st = static_cast<TExpatState*>(data);
        // Names and values alternate in the array and a null ends it, hence the step of 2.
        for (int i = 0; atts[i] != nullptr; i += 2) {
            if (atts[i][0] == 'v' && atts[i][1] == '\0') {
                st->sum.Add(atts[i + 1]);
            }
        }
    });
    XML_SetCdataSectionHandler(
        parser,
        [](void* data) {
            auto* st = static_cast<TExpatState*>(data);
            st->inCData = true;
            st->cdata.clear();
        },
        [](void* data) {
            auto* st = static_cast<TExpatState*>(data);
            st->inCData = false;
            // The text is split only once the block has ended; splitting each delivery could cut a
            // line in two and change the sum.
            AddLines(st->sum, st->cdata);
        });
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
        auto* st = static_cast<TExpatState*>(data);
        // Drops the line ends between elements, which the other readers do not add either.
        if (st->inCData) {
            st->cdata.append(s, std::size_t(len));
        }
    });
    // The length is passed as an int, so a document has to stay below 2 GB. The final 1 says that
    // no more text follows, which makes expat report unclosed elements as an error.
    const bool ok = XML_Parse(parser, text.data(), int(text.size()), 1) == XML_STATUS_OK;
    // The parser is freed before the result is tested, so it is released on failure as well.
    XML_ParserFree(parser);
    Expect(ok, "expat: the document is not well-formed");
    return state.sum.value;
}

// Adds an element's value before going into its children, in document order. That is the order in
// which expat reports start tags, so the two sums can be compared.
void PugiWalk(const pugi::xml_node& node, TChecksum& sum) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_cdata) {
            // Pugixml's default parsing turns line ends into "\n", which is the form AddLines
            // splits on.
            AddLines(sum, child.value());
        } else if (child.type() == pugi::node_element) {
            if (const pugi::xml_attribute v = child.attribute("v")) {
                sum.Add(v.value());
            }
            PugiWalk(child, sum);
        }
    }
}

// The typed document as a pugixml program reads it: each value by its element's name.
std::uint64_t PugiTypedSum(const pugi::xml_document& doc) {
    const TPools& p = Pools();
    TChecksum sum;
    for (const pugi::xml_node section : doc.child("Project").children()) {
        // A child or attribute that is not there gives an empty handle, whose conversions return
        // the default passed to them, so nothing here needs a null test.
        const auto value = [&](const char* name) { return section.child(name).attribute("v"); };
        AddNumber(sum, value("Index").as_int(-1));
        // Read as 64 bits to match the storage's ReadInt64, in type as well as in range.
        AddNumber(sum, value("Mask").as_llong(-1));
        AddNumber(sum, value("Enabled").as_bool(false));
        AddNumber(sum, value("Ratio").as_double(-1));
        sum.Add(value("Name").as_string("?"));
        const pugi::xml_node props = section.child("Properties");
        for (const std::string& prop : p.props) {
            AddNumber(sum, props.child(prop.c_str()).attribute("v").as_int(-1));
        }
    }
    return sum.value;
}

std::uint64_t PugiSum(const pugi::xml_document& doc, TDocKind kind) {
    if (kind == TDocKind::Typed) {
        return PugiTypedSum(doc);
    }
    TChecksum sum;
    PugiWalk(doc, sum);
    return sum.value;
}

std::uint64_t PugiRead(std::string_view text, TDocKind kind) {
    pugi::xml_document doc;
    // This call parses a copy of its own and leaves the text untouched, which it must, because
    // every iteration and the other readers use the same bytes.
    const auto result = doc.load_buffer(text.data(), text.size());
    Expect(bool(result), "pugixml: the document is not well-formed");
    return PugiSum(doc, kind);
}

std::uint64_t PugiFileRead(const std::string& path, TDocKind kind) {
    pugi::xml_document doc;
    const auto result = doc.load_file(path.c_str());
    Expect(bool(result), "pugixml: the file is not well-formed");
    return PugiSum(doc, kind);
}

// The folder of the documents' files, removed when the run ends.
class TDocFolder {
public:
    TDocFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // The call below replaces the six X's in place, so the pattern needs a writable string and
        // afterwards holds the folder's real name. An empty TMPDIR is treated like an unset one.
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ds-xml-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            Disagree("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~TDocFolder() {
        // Takes the error code form so that a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Each object removes its folder when destroyed, so a copy would delete the folder while the
    // other still used it.
    TDocFolder(const TDocFolder&) = delete;
    TDocFolder& operator=(const TDocFolder&) = delete;
    [[nodiscard]] std::string File() const { return m_path + "/settings.xml"; }

private:
    std::string m_path;
};

// One document in memory at a time, the same bytes in a file: the 10x inputs are large.
struct TDocCache {
    TDocKind kind{};
    std::size_t sections = 0;
    std::string text;
    std::string path;
    bool checked = false;
};

// Returns the cached document, building it when the kind or the size differs from the last
// request. The reference stays valid, but a later call with another kind or size replaces the
// contents behind it and overwrites the file.
TDocCache& Document(TDocKind kind, std::size_t sections) {
    static const TDocFolder folder;
    static TDocCache cache;
    if (cache.text.empty() || cache.kind != kind || cache.sections != sections) {
        cache.text.clear();
        // Clearing alone keeps the memory. Giving it back first means the old and the new document
        // are not held together.
        cache.text.shrink_to_fit();
        cache.text = kind == TDocKind::Typed ? TypedWrite(sections) : PlainWrite(kind, sections);
        cache.kind = kind;
        cache.sections = sections;
        cache.path = folder.File();
        // Binary mode keeps the line ends as they are. The stream is a temporary, so it is flushed
        // and closed at the end of this statement, before a reader opens the file.
        std::ofstream(cache.path, std::ios::binary | std::ios::trunc) << cache.text;
        cache.checked = false;
    }
    if (!cache.checked) {
        // The project agrees with the references before anything is timed, from memory and
        // from the file; this also warms the allocator for the input's size.
        const std::uint64_t expected = PugiRead(cache.text, kind);
        // ExpatRead adds attribute texts, while the typed sum is made of converted numbers, so the
        // two could not agree for that kind.
        if (kind != TDocKind::Typed) {
            Expect(ExpatRead(cache.text) == expected,
                   "XML read: pugixml and expat read different values");
        }
        Expect(ProjectRead(cache.text, kind, sections) == expected,
               "XML read: the storage and pugixml read different values");
        Expect(ProjectFileRead(cache.path, kind, sections) == expected,
               "XML read: the storage reads the file differently");
        Expect(PugiFileRead(cache.path, kind) == expected,
               "XML read: pugixml reads the file differently");
        cache.checked = true;
    }
    return cache;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
    // The iteration count is known only after the timed loop, so this is called once it has ended.
    // The MB counter is the size of one document, not the total.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
    state.counters["MB"] = double(bytes) / 1e6;
}

void RegisterXml() {
    for (std::size_t k = 0; k < KindNames.size(); ++k) {
        // The index picks the name and is also the enum's value, so KindNames must keep the order
        // of TDocKind.
        const auto kind = static_cast<TDocKind>(k);
        for (const int scale : {1, 10}) {
            const std::size_t sections = Scaled(BaseSections) * std::size_t(scale);
            const std::string group =
                std::string(KindNames[k]) + "/" + std::to_string(scale) + "x/";
            // The benchmarks run after this function has returned, so the inner lambda copies the
            // reader, the kind and the section count instead of referring to them.
            const auto add = [&](const std::string& name, auto read) {
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    // Building, writing the file and checking all happen here, ahead of the timed
                    // loop. The readers of one kind and size are registered next to each other, so
                    // run in that order they share one cached document.
                    const TDocCache& doc = Document(kind, sections);
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(read(doc));
                    }
                    SetBytes(state, doc.text.size());
                })->Unit(benchmark::kMillisecond);
            };
            add("Xml/Read/" + group + "Project",
                [=](const TDocCache& d) { return ProjectRead(d.text, kind, sections); });
            if (kind != TDocKind::Typed) {
                add("Xml/Read/" + group + "Expat",
                    [](const TDocCache& d) { return ExpatRead(d.text); });
            }
            add("Xml/Read/" + group + "Pugixml",
                [=](const TDocCache& d) { return PugiRead(d.text, kind); });
            add("Xml/ReadFile/" + group + "Project",
                [=](const TDocCache& d) { return ProjectFileRead(d.path, kind, sections); });
            add("Xml/ReadFile/" + group + "Pugixml",
                [=](const TDocCache& d) { return PugiFileRead(d.path, kind); });
        }
    }
    for (std::size_t k = 0; k < KindNames.size(); ++k) {
        const auto kind = static_cast<TDocKind>(k);
        if (kind == TDocKind::Typed) {
            continue; // written by the storage itself
        }
        for (const int scale : {1, 10}) {
            const std::size_t sections = Scaled(BaseSections) * std::size_t(scale);
            const std::string prefix =
                std::string("Xml/Write/") + KindNames[k] + "/" + std::to_string(scale) + "x/";
            const auto check = [=] {
                // One lambda type serves all passes of the loops, so these statics are shared and
                // remember the last pair checked. The Project and Plain benchmarks of one kind and
                // size therefore need a single comparison, while going from 4400 to 44000 sections
                // makes a new one. The starting 0 stands for nothing checked yet.
                static std::size_t checkedFor = 0;
                static TDocKind checkedKind{};
                if (checkedFor != sections || checkedKind != kind) {
                    Expect(ProjectWrite(kind, sections) == PlainWrite(kind, sections),
                           "XML write: the storage and the plain appender differ");
                    checkedFor = sections;
                    checkedKind = kind;
                }
            };
            benchmark::RegisterBenchmark((prefix + "Project").c_str(),
                                         [=](benchmark::State& state) {
                                             check();
                                             std::size_t bytes = 0;
                                             for (auto _ : state) {
                                                 // The document is built and released within each
                                                 // iteration, so the time includes both.
                                                 bytes = ProjectWrite(kind, sections).size();
                                                 benchmark::DoNotOptimize(bytes);
                                             }
                                             SetBytes(state, bytes);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((prefix + "Plain").c_str(), [=](benchmark::State& state) {
                check();
                std::size_t bytes = 0;
                for (auto _ : state) {
                    // The check has shown equal output, so this size matches the storage's and the
                    // two throughputs can be compared directly.
                    bytes = PlainWrite(kind, sections).size();
                    benchmark::DoNotOptimize(bytes);
                }
                SetBytes(state, bytes);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

// Initialising this constant calls RegisterXml, which puts the benchmarks in place before main
// starts.
const bool XmlRegistered = (RegisterXml(), true);

} // namespace
} // namespace ds::bench
