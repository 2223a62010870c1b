#pragma once
// Records of one template run: its parameter object (what to read, where the output goes), the
// files and subroutines being expanded, the extra files a template creates and the positions of
// method bodies in generated modules.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class ITemplateComponent;
class TManifestConstList;

using TTextLines = std::vector<std::string>;
// The parameter names of a subroutine; an empty name marks an unused place.
using TParamNames = std::array<std::string, 9>;

struct TExtraFile;

// One embedded-code block: its identification, the output line where it stands and its lines.
struct TEmbedEntry {
    std::string identification;
    std::size_t lineIndex = 0;
    std::unique_ptr<TExtraFile> file;
};
using TEmbedList = std::vector<TEmbedEntry>;

// An extra file created by a template. Kinds 2 and 5 get their lines from their creator; the
// others start with an empty list.
struct TExtraFile {
    int kind = 0;
    TTextLines lines;
    bool hasLines = true;
    // Name of the temporary file the lines went to, when the run handed them over that way.
    std::string tempFileName;
    bool flag = false;                  // "%EMBED_CODE!"
    std::string endText;                // the expanded rest of the "%EMBED_END" line
    std::unique_ptr<TEmbedList> embeds; // embedded blocks of a user module
};

struct TExtraFileEntry {
    std::string name;
    std::unique_ptr<TExtraFile> file; // nullptr once handed over or released
};

// A run records an extra file's time-stamp lines under the name its entry has while the run
// writes it. Whoever gives the file another name (its full path, where it is written) moves the
// lines recorded under the old one (letter case aside) along, so that the comparison with the
// file on disk finds them.
void RenameStampLines(std::vector<std::pair<std::string, std::size_t>>& lines,
                      std::string_view recordedAs, std::string_view fileName);

// Where a method or event body lies in a generated module.
struct TMethodPos {
    int methodType = 0; // 0 "method", 1 "internal_method", 2 "inherited_event"
    int moduleType = 0; // 0 "Header" ... 11 "TextDoc"
    std::int32_t lineBeg = 0;
    std::int32_t lineEnd = 0;
};

// One template run: the caller owns it and the lists it points to.
struct TMacroProcParam {
    std::string sourceName;                  // data-file name of the template, or its display name
    std::string groupText;                   // Errors window group of the run's messages
    const TTextLines* sourceLines = nullptr; // the template text; when set no file is read
    TTextLines* destination = nullptr;       // default output section; required
    // Further output sections by name (interface, implementation...), filled by their directives.
    std::vector<std::pair<std::string, TTextLines*>> sections;
    std::vector<TExtraFileEntry>* extraFiles = nullptr;
    std::vector<std::pair<std::string, std::size_t>>* timeStampLines = nullptr;
    // Each time-stamp line again, by the output list it went into and its index there, also in
    // a section without a module file: for a caller that joins several lists into one module,
    // where the lines of a later list stand further down.
    std::vector<std::pair<const TTextLines*, std::size_t>>* timeStampOutputs = nullptr;
    std::vector<std::pair<std::string, TMethodPos>>* methodPositions = nullptr;
    TManifestConstList* generatedConsts = nullptr;
    TManifestConstList* obsoleteConsts = nullptr;
    TEmbedList* embedCodes = nullptr; // embedded-code blocks of the implementation section
    bool embedAllowed = false;
    int extraFileMode = 0; // 0..3: what the run does with extra files at its end
    ITemplateComponent* component = nullptr;
    bool discardOutput = false; // text lines outside sections are thrown away
};

// The record of one file or subroutine being expanded; records chain to the including file.
struct TFileInfo {
    std::string name;       // shown in messages
    std::string secondName; // written into the "%included" marker
    std::string paramText;  // the including directive from its first "(" on
    std::int32_t condLevelAtEntry = 0;
    std::int32_t firstLineOffset = 0; // turns a work-line index into a line number of the file
    std::int32_t firstIndex = 0;
    std::int32_t lastIndex = 0;
    std::int32_t lineCount = 0;
    // The parameter names of the subroutine whose call this is (nullptr: none), which the
    // subroutine keeps fixed for the run, and their number (see TSubRoutine), 0 with none: a
    // call made again compares the number, not the names.
    const TParamNames* paramNames = nullptr;
    std::uint64_t paramNamesId = 0;
    std::array<std::string, 9> paramValues;
    std::unique_ptr<TFileInfo> parent;
    std::int32_t depth = 0; // the number of records below it, kept by the run as it pushes
    std::int32_t runField = -1;
    std::int32_t subroutineIndent = 0;

    void SetName(std::string n) {
        secondName = n;
        name = std::move(n);
    }
    // As a new record, keeping the texts' storage for reuse.
    void Reset() noexcept {
        name.clear();
        secondName.clear();
        paramText.clear();
        condLevelAtEntry = firstLineOffset = firstIndex = lastIndex = lineCount = 0;
        paramNames = nullptr;
        paramNamesId = 0;
        for (std::string& value : paramValues) {
            value.clear();
        }
        parent.reset();
        depth = 0;
        runField = -1;
        subroutineIndent = 0;
    }
};

// A subroutine recorded by a template.
struct TSubRoutine {
    int compareIndex = -1; // -1 while recorded the first time
    std::string fileName;
    int startLine = 0;
    TTextLines lines;
    TParamNames paramNames; // written when the subroutine is first recorded, then fixed
    // A number no other subroutine of the processor has had, for the names above.
    std::uint64_t paramNamesId = 0;
};

} // namespace ds
