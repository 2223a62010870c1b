#pragma once
// How code below the project windows reports problems to the user's list of errors (the Errors
// window's entries). Items, the template language and loaders reach the list through this
// interface of their status record; the error adapter of the project windows implements it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

struct TToolRunState;

// Message kinds; kind k is the bit 1 << k of a flags word. Kinds 6 to 9 and 16 have no meaning.
enum class TMessageKind : std::uint8_t {
    mkError = 0,  // counts as an error, makes its group an error group
    mkError2 = 1, // error of the second rank: counted, but no error group
    mkWarning = 2,
    mkHint = 3,
    mkMessage = 4,     // plain message: no prefix, not counted, not limited
    mkInternal = 5,    // internal error: always brings the list up
    mkTool = 10,       // the entry comes from a tool run
    mkGeneration = 11, // the entry comes from code generation
    mkDrop = 12,       // the message is discarded
    mkChangeScript = 13,
    mkTestScript = 14,
    mkTestScript2 = 15,
    mkAppendGroup = 17, // a new error group is appended instead of put in front
};

inline constexpr int MessageKindCount = 18;

// A set of message kinds. A flags word given to the list must hold at least one of the six kind
// bits 0x01 to 0x20; the other bits qualify the entry.
using TMessageFlags = std::uint32_t;

[[nodiscard]] constexpr TMessageFlags KindFlag(TMessageKind kind) noexcept {
    return TMessageFlags{1} << static_cast<unsigned>(kind);
}

inline constexpr TMessageFlags mfError = 0x01;
inline constexpr TMessageFlags mfError2 = 0x02;
inline constexpr TMessageFlags mfWarning = 0x04;
inline constexpr TMessageFlags mfHint = 0x08;
inline constexpr TMessageFlags mfMessage = 0x10;
inline constexpr TMessageFlags mfInternal = 0x20;
inline constexpr TMessageFlags mfKindBits = 0x3F;
inline constexpr TMessageFlags mfTool = 0x400;
inline constexpr TMessageFlags mfGeneration = 0x800;
inline constexpr TMessageFlags mfDrop = 0x1000;
inline constexpr TMessageFlags mfChangeScript = 0x2000;
inline constexpr TMessageFlags mfTestScript = 0x4000;
inline constexpr TMessageFlags mfTestScript2 = 0x8000;
inline constexpr TMessageFlags mfScriptClasses = 0xE000;
inline constexpr TMessageFlags mfAppendGroup = 0x20000;

// Status images of a group or an owner, worst first: error, error of the second rank, warning,
// hint, none.
inline constexpr int StatusError = 1;
inline constexpr int StatusError2 = 7;
inline constexpr int StatusWarning = 2;
inline constexpr int StatusHint = 20;
inline constexpr int StatusNone = 5;

// What an entry's owner (a project node: a bean, a program module, the CPU bean) tells the list.
// Project nodes implement it; the list keeps only a pointer while it works on one call.
class IErrorOwner {
public:
    virtual ~IErrorOwner();
    // Group text of the owner's entries (the node's name).
    [[nodiscard]] virtual std::string ErrorOwnerName() const = 0;
    // Components take the class bit of the bean script that runs while the entry is added.
    [[nodiscard]] virtual bool ErrorOwnerIsComponent() const = 0;
    // Only an enabled owner shows the worst kind of its entries as its status image.
    [[nodiscard]] virtual bool ErrorOwnerEnabled() const = 0;
    virtual void SetErrorStatusImage(int image) = 0;
};

// The error list of a status record as the lower levels see it.
class IErrorReport {
public:
    virtual ~IErrorReport();

    // Adds one entry of a single kind (0 to 17) under the owner's name, or under "Dadarev Studio"
    // without owner. A kind above 17 is a programming error.
    virtual void AddKindMessage(TMessageKind kind, std::string_view text, IErrorOwner* owner) = 0;
    // The same with a whole flags word, which names the entry's kind (a word without a kind bit
    // is a programming error; the entry is then an error).
    virtual void AddOwnerMessage(TMessageFlags flags, std::string_view text,
                                 IErrorOwner* owner) = 0;
    // Adds one entry under a group text, without owner.
    virtual void AddGroupMessage(TMessageFlags flags, std::string_view group,
                                 std::string_view text) = 0;
    // Removes entries by mask (0x01 every entry; 0x400 tool groups; 0x800 generation groups;
    // 0x2000, 0x4000, 0x8000 the script classes); returns the worst remaining status image.
    virtual int DeleteMessages(TMessageFlags mask, std::string_view group) = 0;
    // Removes an owner's entries of a group (all, or those of one text); returns the worst
    // remaining status image, StatusNone when none remains.
    virtual int DeleteOwnerMessages(std::string_view group, std::string_view text,
                                    bool keepChangeScript, bool keepTestScript,
                                    IErrorOwner* owner) = 0;
    // Renames the owner's groups of the old text; an empty new text removes them.
    virtual void RenameGroup(IErrorOwner* owner, std::string_view oldGroup,
                             std::string_view newGroup) = 0;
    virtual void UpdateCounters(bool bringToFront) = 0;
    // false begins one level of suspension (messages added meanwhile are lost), true ends one.
    virtual void EnableDisplay(bool enable) = 0;
    [[nodiscard]] virtual bool DisplayEnabled() const = 0;
    [[nodiscard]] virtual int ErrorCount() const = 0;
    [[nodiscard]] virtual int WarningCount() const = 0;
    [[nodiscard]] virtual int HintCount() const = 0;
    // Reports the message a tool run has placed in its state (file, position, text, severity)
    // and resets the severity; nothing once the state stopped collecting.
    virtual void ReportToolMessage(TToolRunState& tool) = 0;

    // A problem found in a file: listed under the file's name as "at line N: text" (the text
    // alone for a line of 0 or below), which the list's jump to source understands.
    void AddFileMessage(TMessageFlags flags, std::string_view file, int line,
                        std::string_view text);
};

// Forgets every report; the default of code that runs without a status record.
class TNullErrorReport final : public IErrorReport {
public:
    void AddKindMessage(TMessageKind kind, std::string_view text, IErrorOwner* owner) override;
    void AddOwnerMessage(TMessageFlags flags, std::string_view text, IErrorOwner* owner) override;
    void AddGroupMessage(TMessageFlags flags, std::string_view group,
                         std::string_view text) override;
    int DeleteMessages(TMessageFlags mask, std::string_view group) override;
    int DeleteOwnerMessages(std::string_view group, std::string_view text, bool keepChangeScript,
                            bool keepTestScript, IErrorOwner* owner) override;
    void RenameGroup(IErrorOwner* owner, std::string_view oldGroup,
                     std::string_view newGroup) override;
    void UpdateCounters(bool bringToFront) override;
    void EnableDisplay(bool enable) override;
    [[nodiscard]] bool DisplayEnabled() const override;
    [[nodiscard]] int ErrorCount() const override;
    [[nodiscard]] int WarningCount() const override;
    [[nodiscard]] int HintCount() const override;
    void ReportToolMessage(TToolRunState& tool) override;
};

} // namespace ds
