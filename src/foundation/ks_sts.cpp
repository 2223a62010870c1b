#include "foundation/ks_sts.h"

#include "items/insp_list.h"
#include "platform/file_system.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include <cassert>

namespace ds {

template <> void TStsDelete<TErrorAdapter>::operator()(TErrorAdapter* object) const noexcept {
    std::default_delete<TErrorAdapter>{}(object);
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
    const TKS_Sts* global = Globals().global.get();
    m_errorList = global != nullptr ? global->m_errorList : std::make_shared<TErrorList>();
    ErrorAdapter =
        TStsOwned<TErrorAdapter>(std::make_unique<TErrorAdapter>(*this, *m_errorList).release());
    MacroOwner = TStsOwned<TStatusMacroOwner>(std::make_unique<TStatusMacroOwner>(*this).release());
    MacroProcessor =
        TStsOwned<TMacroProcessor>(std::make_unique<TMacroProcessor>(*MacroOwner).release());
    GlobalItems = TStsOwned<TInspList>(std::make_unique<TInspList>(this).release());
    GlobalItems->SetPrefix("GlobalItem");
}

TEnglishStringList TKS_Sts::SortedList(T_ESL_Mode mode, TDuplicates duplicates) {
    TEnglishStringList list(mode);
    list.SetDuplicates(duplicates);
    list.SetSorted(true);
    return list;
}

TKS_Sts::~TKS_Sts() {
    // Global items may define symbols and report; the processor reports through its owner, and
    // the adapter into the list: each goes first.
    GlobalItems.reset();
    MacroProcessor.reset();
    MacroOwner.reset();
    ErrorAdapter.reset();
    for (int i = TempFiles.Count() - 1; i >= 0; --i) {
        (void)RemoveFile(TempFiles[i]); // a file already gone is no failure here
    }
}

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
void SetCurrentStatus(TKS_Sts* status) noexcept {
    Globals().current = status;
}

void InitGlobalStatus() {
    TGlobalRecords& records = Globals();
    assert(!records.global && "the global status record is made once");
    records.global = NewStatusRecord();
    records.current = records.global.get();
}

void DoneGlobalStatus() noexcept {
    TGlobalRecords& records = Globals();
    records.current = nullptr;
    records.global.reset();
}

} // namespace ds
