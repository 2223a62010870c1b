/*
 * Builds and takes down status records and keeps two program-wide pointers, the owned global
 * record and the current one. A record creates its helpers in order of dependence: error list,
 * adapter, macro owner, macro processor, then the items and connection nodes that are handed the
 * record itself. The destructor releases them in the opposite direction. InitGlobalStatus must run
 * before other records are made if they are to share its error list.
 */
#include "foundation/ks_sts.h"

#include "environment/generation_info.h"
#include "foundation/name_registry.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/cpu_other_connections.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include <cassert>

namespace ds {

// The owning pointers use this deleter type, not the default one, which is why the constructor
// passes objects from make_unique on through release().
template <> void TStsDelete<TErrorAdapter>::operator()(TErrorAdapter* object) const noexcept {
    std::default_delete<TErrorAdapter>{}(object);
}

template <>
void TStsDelete<TCpuOtherConnections>::operator()(TCpuOtherConnections* object) const noexcept {
    std::default_delete<TCpuOtherConnections>{}(object);
}

template <>
void TStsDelete<TGenerationContents>::operator()(TGenerationContents* object) const noexcept {
    std::default_delete<TGenerationContents>{}(object);
}

template <> void TStsDelete<TInspList>::operator()(TInspList* object) const noexcept {
    std::default_delete<TInspList>{}(object);
}

template <> void TStsDelete<TMacroProcessor>::operator()(TMacroProcessor* object) const noexcept {
    std::default_delete<TMacroProcessor>{}(object);
}

template <>
void TStsDelete<TStatusMacroOwner>::operator()(TStatusMacroOwner* object) const noexcept {
    std::default_delete<TStatusMacroOwner>{}(object);
}

namespace {

// Only global owns its record; current merely points to one, which may belong to someone else.
struct TGlobalRecords {
    std::unique_ptr<TKS_Sts> global;
    TKS_Sts* current = nullptr;
};

TGlobalRecords& Globals() noexcept {
    static TGlobalRecords records;
    return records;
}

} // namespace

TKS_Sts::TKS_Sts() {
    // While the global record itself is being built this is still null, so that record makes the
    // list and later ones share it.
    const TKS_Sts* global = Globals().global.get();
    m_errorList = global != nullptr ? global->m_errorList : std::make_shared<TErrorList>();
    ErrorAdapter =
        TStsOwned<TErrorAdapter>(std::make_unique<TErrorAdapter>(*this, *m_errorList).release());
    MacroOwner = TStsOwned<TStatusMacroOwner>(std::make_unique<TStatusMacroOwner>(*this).release());
    MacroProcessor =
        TStsOwned<TMacroProcessor>(std::make_unique<TMacroProcessor>(*MacroOwner).release());
    GlobalItems = TStsOwned<TInspList>(std::make_unique<TInspList>(this).release());
    GlobalItems->SetPrefix("GlobalItem");
    GenerationContents =
        TStsOwned<TGenerationContents>(std::make_unique<TGenerationContents>().release());
    // The connection nodes are no project nodes: the ids they draw go back, so the first node
    // of a project still takes id 1.
    const std::int32_t counter = NodeIdCounter;
    // Position i holds kind FirstKind + i, so 0 is kind 13 and 9 is kind 22; OtherConnection
    // relies on this order.
    for (std::size_t i = 0; i < OtherConnectionNodes.size(); ++i) {
        const int kind = TCpuOtherConnections::FirstKind + static_cast<int>(i);
        OtherConnectionNodes[i] = TStsOwned<TCpuOtherConnections>(
            std::make_unique<TCpuOtherConnections>(kind, this).release());
        OtherConnections.push_back(OtherConnectionNodes[i].get());
    }
    NodeIdCounter = counter;
}

TCpuOtherConnections& TKS_Sts::OtherConnection(int kind) const {
    const int index = kind - TCpuOtherConnections::FirstKind;
    assert(index >= 0 && index < static_cast<int>(OtherConnectionNodes.size()) &&
           "a connection kind is 13 to 22");
    return *OtherConnectionNodes[static_cast<std::size_t>(index)];
}

// Static because the record's member initialisers call it before the record is complete.
TEnglishStringList TKS_Sts::SortedList(T_ESL_Mode mode, TDuplicates duplicates) {
    TEnglishStringList list(mode);
    list.SetDuplicates(duplicates);
    list.SetSorted(true);
    return list;
}

// The explicit resets matter for the adapter: m_errorList is declared last, so automatic member
// destruction would free the list before the adapter that refers to it.
TKS_Sts::~TKS_Sts() {
    // Global items may define symbols and report; the processor reports through its owner, and
    // the adapter into the list: each goes first. Components leave the processor's lists.
    OtherConnections.clear();
    for (auto& node : OtherConnectionNodes) {
        node.reset();
    }
    GlobalItems.reset();
    MacroProcessor.reset();
    MacroOwner.reset();
    ErrorAdapter.reset();
    for (int i = TempFiles.Count() - 1; i >= 0; --i) {
        (void)RemoveFile(TempFiles[i]); // a file already gone is no failure here
    }
    ForgetUnchangedTargets(this);
    ForgetNameRegistryMemos(this);
}

// Valid until the destructor resets the adapter, so global items and connection nodes can still
// report while they are destroyed.
IErrorReport& TKS_Sts::ErrorReport() noexcept {
    return *ErrorAdapter;
}

std::unique_ptr<TKS_Sts> NewStatusRecord() {
    return std::make_unique<TKS_Sts>();
}

TKS_Sts* GlobalStatus() noexcept {
    return Globals().global.get();
}
TKS_Sts* CurrentStatus() noexcept {
    return Globals().current;
}
// Takes no ownership: whoever deletes the current record must first switch to another one or to
// null.
void SetCurrentStatus(TKS_Sts* status) noexcept {
    Globals().current = status;
}

void InitGlobalStatus() {
    TGlobalRecords& records = Globals();
    assert(!records.global && "the global status record is made once");
    // The pointer is stored only after the constructor has finished, so GlobalStatus() is null
    // during the construction.
    records.global = NewStatusRecord();
    records.current = records.global.get();
}

void DoneGlobalStatus() noexcept {
    TGlobalRecords& records = Globals();
    // Cleared first so that CurrentStatus() gives no dying record. The error list lives on while
    // another record shares it.
    records.current = nullptr;
    records.global.reset();
}

} // namespace ds
