#pragma once
// The line comparison of generated texts. A regenerated module replaces the file on disk only
// when its text really changed; differences at the lines a template marked as time stamps are
// tolerated, and between two generations the differences are recorded as changes that the
// merge into a user-edited module places in whole methods (method_changes.h).

#include "foundation/sectioned_text.h"
#include "platform/file_system.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

struct TCompilerDesc;

// The time-stamp lines of a generation: destination file name and the 0-based index of one
// time-stamp line in it. A file may have several entries; names compare ignoring case.
using TStampLineList = std::vector<std::pair<std::string, std::size_t>>;

// The time-stamp lines of one file. Plain record; the list belongs to the caller.
struct TApproveCmpTxtFilesChanges_StampLinesRec {
    TApproveCmpTxtFilesChanges_StampLinesRec() = default;
    virtual ~TApproveCmpTxtFilesChanges_StampLinesRec();
    TApproveCmpTxtFilesChanges_StampLinesRec(const TApproveCmpTxtFilesChanges_StampLinesRec&) =
        default;
    TApproveCmpTxtFilesChanges_StampLinesRec&
    operator=(const TApproveCmpTxtFilesChanges_StampLinesRec&) = default;

    const TStampLineList* Lines = nullptr;
    std::string FileName;
    std::int32_t FirstIndex = -1; // first entry of FileName in Lines, -1 when none
};

// One difference between the last generated text (old) and the new one.
struct TFileChange {
    // Throws "Range check error" for a negative position or count.
    TFileChange(std::uint8_t kind, std::int64_t position, std::int64_t count);

    std::uint8_t Kind = 0;  // 0 lines modified, 1 only in the new text, 2 only in the old text
    std::uint8_t State = 0; // 0 not applied, 1 add a method, 2 remove a method, 3 replace its text
    std::uint32_t Position = 0; // in the old text for kinds 0 and 2, in the new text for kind 1
    std::uint32_t Count = 0;
    std::uint8_t MethodType = 0; // 0 "method", 1 "internal_method", 2 "inherited_event"
    std::string MethodName;
    TLines OldLines; // the method's old text (states 2 and 3)
    TLines NewLines; // the method's new text (state 3)
};

// The record of a comparison between two generations: it collects the changes it finds.
struct TApproveCmpTxtFilesChangesEx_StampLinesRec final : TApproveCmpTxtFilesChanges_StampLinesRec {
    std::vector<TFileChange> Changes;
    const TCompilerDesc* Compiler = nullptr; // not owned
};

// A resynchronisation step: called at a difference between a[i] and b[j]; it may move i and j
// and tells whether the difference is accepted.
using TResyncStep = bool (*)(const TLines& a, const TLines& b, int& i, int& j,
                             TApproveCmpTxtFilesChanges_StampLinesRec* record);

// 0 equal, 1 different only where the step accepted it, 2 different. With trim, lines are
// compared without leading and trailing blanks and control characters; comparison is exact
// otherwise. Without a step every difference gives 2, so does a line left over in either text.
[[nodiscard]] int CompareLines(const TLines& a, const TLines& b, bool trim,
                               TApproveCmpTxtFilesChanges_StampLinesRec* record, TResyncStep step);

// Binds the record to the list and the file; FirstIndex is the first entry naming the file.
void InitStampLines(TApproveCmpTxtFilesChanges_StampLinesRec& record, const TStampLineList* lines,
                    std::string_view fileName);

// Accepts a difference only at a line recorded as a time stamp of the record's file, at the
// same index j in both texts; moves nothing.
[[nodiscard]] bool AcceptKnownStampLine(const TLines& a, const TLines& b, int& i, int& j,
                                        TApproveCmpTxtFilesChanges_StampLinesRec* record);

// For a = last generated text and b = new text, with the extended record: accepts time-stamp
// lines unrecorded; otherwise looks for the nearest place where both texts agree again (at
// most 128 lines ahead) and records the lines in between as changes, moving i and j past them.
// Refuses without an extended record or when no resynchronisation is found.
[[nodiscard]] bool RecordGeneratedChange(const TLines& a, const TLines& b, int& i, int& j,
                                         TApproveCmpTxtFilesChanges_StampLinesRec* record);

// Compares a new generated file with an old one (stored or native names): 2 when the old file
// is missing or unreadable; without a record or an entry of the record's file, 0 for equal
// bytes and 2 otherwise; else CompareLines of the two texts with AcceptKnownStampLine. newLines,
// when given, receives the new file's lines.
[[nodiscard]] int CompareGeneratedFile(std::string_view newFile, std::string_view oldFile,
                                       TLines* newLines,
                                       TApproveCmpTxtFilesChanges_StampLinesRec* record, bool trim);
// The same with the old file's native name and the identity (FileIdentityOf) just taken of it.
[[nodiscard]] int CompareGeneratedFile(std::string_view newFile, std::string_view oldFile,
                                       const std::string& oldNative,
                                       const std::optional<TFileIdentity>& oldVersion,
                                       TLines* newLines,
                                       TApproveCmpTxtFilesChanges_StampLinesRec* record, bool trim);

} // namespace ds
