#pragma once
// Operations on the name registries of a status record (symbol, event and signal names and
// event-name assignments), which keep a clash showing on every item that holds the name until
// one of them is renamed, and on the record's temporary files, deleted with the record.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

// An item that holds a registered event or signal name. The items of higher levels implement
// it; the registry only asks a holder to check itself again when a clash on its name appears
// or disappears. The lists do not own their holders; a holder renames its names to "" before
// it goes away.
class INameHolder {
public:
    virtual ~INameHolder();
    // Runs the holder's full check again, so that its duplicate-name error is set or cleared.
    virtual void RecheckName() = 0;
};

// While one lives for a record, the rechecks that changes of event and signal names ask for
// wait, and Flush of the outermost one rechecks each name once for all its holders (a holder
// gone meanwhile is not asked). A read of a project that gives hundreds of items one name so
// checks each of them once, not all of them again at every item. Scopes nest; one that ends
// without Flush (an exception) drops what waited.
class TNameRecheckDeferral final {
public:
    explicit TNameRecheckDeferral(TKS_Sts* sts);
    ~TNameRecheckDeferral();
    void Flush();
    TNameRecheckDeferral(const TNameRecheckDeferral&) = delete;
    TNameRecheckDeferral& operator=(const TNameRecheckDeferral&) = delete;

private:
    TKS_Sts* m_sts;
    bool m_ended = false;
};

// Every operation does nothing without a record (counts give 0).

// Empties SymbolNames, SymbolNamesCS, EventNames, NameAssignments and SignalNames.
void ClearStatusNameLists(TKS_Sts* sts);
// Forgets what the registry keeps of the record beside its lists; the record calls it as it goes.
void ForgetNameRegistryMemos(const TKS_Sts* sts);

// Removes one entry of oldName (when present) and adds newName (when not empty).
bool ReplaceSymbolName(TKS_Sts* sts, std::string_view oldName, std::string_view newName);
// The same on the case-sensitive list.
bool ReplaceSymbolNameCS(TKS_Sts* sts, std::string_view oldName, std::string_view newName);
// Entries of the name in SymbolNames, compared ignoring case.
[[nodiscard]] int CountSymbolName(const TKS_Sts* sts, std::string_view name);

// Moves the holder from oldName to newName and rechecks the other holders of both names when
// either had or gets a clash. Renaming to the name it holds changes nothing.
bool RenameEventName(TKS_Sts* sts, INameHolder* item, std::string_view oldName,
                     std::string_view newName);
// Gives the holder the assignment "name=value", replacing its previous one; with value or name
// empty its assignment is removed and the holders of the event name value are rechecked.
void SetEventNameAssignment(TKS_Sts* sts, INameHolder* item, std::string_view value,
                            std::string_view name);
// Removes every event name and the name assignment the holder has, whatever it registered them
// as, and rechecks the holders that shared a name or an interrupt vector with it. A holder
// calls it before it goes away.
void ForgetEventNameHolder(TKS_Sts* sts, INameHolder* item);
// Holders of the event name; holders assigned the same name count once together.
[[nodiscard]] int CountEventName(const TKS_Sts* sts, std::string_view name);
// CountEventName(sts, name) >= 2, mostly from the name's first holders alone: the check of each
// of many copies of one bean asks it.
[[nodiscard]] bool EventNameClashes(const TKS_Sts* sts, std::string_view name);
// Distinct values assigned to the name (both compared case-sensitively); above 1 is a conflict.
[[nodiscard]] int CountEventNameAssignments(const TKS_Sts* sts, std::string_view name);

// As RenameEventName with plain counting; each name is rechecked on its own.
bool RenameSignalName(TKS_Sts* sts, INameHolder* item, std::string_view oldName,
                      std::string_view newName);
[[nodiscard]] int CountSignalName(const TKS_Sts* sts, std::string_view name);

// Adds a file (a stored or native name) to delete with the record; a name already there is
// ignored.
void RegisterTempFile(TKS_Sts* sts, std::string_view fileName);
// Writes the lines into a new unique file beside referenceFile whose name starts with prefix,
// and registers it. The file's native name, or nullopt when no file could be made (also for a
// reference without a folder) or the write failed.
[[nodiscard]] std::optional<std::string> SaveToTempFile(TKS_Sts* sts,
                                                        const std::vector<std::string>& lines,
                                                        std::string_view referenceFile,
                                                        std::string_view prefix);
// As SaveToTempFile beside the destination, except that a destination already holding exactly
// the lines gets no temporary file: the destination itself is answered and stands for its own
// temporary file, its text kept until ConfirmUnchangedTarget or ReleaseTempFile.
[[nodiscard]] std::optional<std::string>
SaveToTempFileIfChanged(TKS_Sts* sts, const std::vector<std::string>& lines,
                        std::string_view destination, std::string_view prefix);
// For a destination answered by SaveToTempFileIfChanged, before anything reads it as the new
// text: the destination while it still holds that text; else (edited or removed since) a new
// temporary file with the text, as SaveToTempFile, or nullopt when that cannot be written. Any
// other name is answered as it is.
[[nodiscard]] std::optional<std::string>
ConfirmUnchangedTarget(TKS_Sts* sts, std::string_view destination, std::string_view prefix);
// Forgets every text kept for the status record (which goes).
void ForgetUnchangedTargets(const TKS_Sts* sts);
// Deletes the file unless keep, and forgets it. A destination standing for its own temporary
// file is never deleted: only its kept text is forgotten.
void ReleaseTempFile(TKS_Sts* sts, std::string_view fileName, bool keep);

} // namespace ds
