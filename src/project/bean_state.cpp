// A bean's project state, its inherited beans and its rules.

#include "project/bean.h"

#include "project/bean_internal.h"

#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_windows.h"
#include "project/inhr_item.h"

#include "items/grup_items.h"
#include "items/i_catalogue_services.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/program_messages.h"

#include <optional>
#include <stdexcept>

namespace ds {

using namespace bean_detail;

namespace {

// A header that ends a placeholder's lines: the next component (its header holds ":") or
// one of the project's own sections.
bool EndsPlaceholder(std::string_view name) {
    // A bean's own headers, such as "Properties" or "ItemState", hold no colon and are not in this
    // list, so CopyPlaceholderLines keeps them as part of the bean.
    return name.find(':') != std::string_view::npos || SameText(name, "_END_") ||
           SameText(name, "TestConfig") || SameText(name, "Documentation") ||
           SameText(name, "Program") || SameText(name, "Configuration");
}

// The cursor moves past the header only on a match. After false the caller can try another name
// from the same place.
bool NextSectionIs(const TLines& lines, int& cursor, std::string_view name) {
    int probe = cursor;
    if (NextSectionName(lines, probe) != name) {
        return false;
    }
    cursor = probe;
    return true;
}

} // namespace

// False means the section is missing, with the cursor still where it was. The item records that
// follow the section are offered to the list by symbol.
bool TBean::LoadListState(TInspList& list, std::string_view section, const TLines& lines,
                          int& cursor) {
    if (!NextSectionIs(lines, cursor, section)) {
        return false;
    }
    list.LoadState(lines, cursor);
    int probe = cursor;
    // The probe runs ahead and is taken over only when an item accepts its record. At the first
    // record that nobody takes, the cursor stays in front of that header, so the caller's next
    // section search starts there.
    while (NextSectionIs(lines, probe, "ItemState")) {
        const std::string symbol = ReadStrField(lines, probe, "ItemSymbol", "");
        if (!list.LoadStateElsewhere(lines, probe, symbol)) {
            break;
        }
        cursor = probe;
    }
    return true;
}

// The order is fixed by SaveToText: the base data, the template name, then the Properties, Methods
// and Events sections. Without an owner the base data and template name are still read, but the
// result is false.
bool TBean::LoadFromText(const TLines& lines, int& cursor) {
    MarkSymbolsStale();
    bool result = TComp::LoadFromText(lines, cursor);
    m_templateName = ReadStrFieldIfAt(lines, cursor, "Template", m_templateName);
    if (!m_templateName.empty()) {
        // Categories are replaced only by a non-empty answer, so an unknown template leaves the
        // present ones in place.
        if (auto categories = CatalogueServices().TemplateCategories(m_templateName, IsCpuBean());
            categories && !categories->empty()) {
            m_categories = *categories;
        }
    }
    if (Owner() == nullptr) {
        return false;
    }
    {
        // The scope ends before FinishStateLoad, which thus runs with LoadingBeans back at its
        // former value. While it is set, TestRun refuses to work.
        const TFlagGuard loading(Owner()->LoadingBeans, true);
        if (!m_placeholder) {
            const TFlagGuard readOnly(Owner()->LoadUserReadOnlyState, true);
            // The && chain stops at the first failure, because after a missing section the cursor
            // no longer stands where the next list could be read. All three sections are required
            // here, unlike in LoadFromStorage.
            result = result && LoadListState(*m_properties, "Properties", lines, cursor) &&
                     LoadListState(*m_methods, "Methods", lines, cursor) &&
                     LoadListState(*m_events, "Events", lines, cursor);
            if (!result) {
                return false;
            }
        } else {
            CopyPlaceholderLines(lines, cursor);
        }
    }
    FinishStateLoad();
    return result;
}

// CollectLinkItems goes first, as it refills the inherit and speed items from the properties just
// loaded. Last, the three speed modes are passed on to the inherited beans.
void TBean::FinishStateLoad() {
    CollectLinkItems();
    CheckInheritedInterface();
    for (int mode = 0; mode < 3; ++mode) {
        SetInheritedSpeedMode(mode, SpeedValue(SpeedItemOf(mode)));
    }
}

namespace {

// The project writes an empty line before every header: kept, it would grow at every save.
void DropTrailingBlankLines(TLines& lines) {
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
}

} // namespace

// Keeps the lines of a placeholder bean as plain text so that SaveToText can write them back
// unchanged. Of "a", "[Methods]", "b", "[X:Y]" the first three are kept and the cursor stops on
// the last.
void TBean::CopyPlaceholderLines(const TLines& lines, int& cursor) {
    if (m_placeholderLines == nullptr) {
        m_placeholderLines = std::make_unique<TLines>();
    } else if (!m_placeholderLines->empty()) {
        // A placeholder keeps the one state it was loaded with.
        throw std::runtime_error("");
    }
    while (cursor < static_cast<int>(lines.size())) {
        // A header of the bean's own is not an end: control falls through and the line is copied
        // like any other.
        if (IsSectionAt(lines, cursor)) {
            int probe = cursor;
            const std::string name = NextSectionName(lines, probe);
            if (EndsPlaceholder(name)) {
                // The cursor stays on the header for the project's reader.
                while (cursor < static_cast<int>(lines.size()) &&
                       lines[cursor] != "[" + name + "]") {
                    m_placeholderLines->push_back(lines[cursor]);
                    ++cursor;
                }
                DropTrailingBlankLines(*m_placeholderLines);
                return;
            }
        }
        m_placeholderLines->push_back(lines[cursor]);
        ++cursor;
    }
    // Reached when the text ends without a closing header, as for the last component.
    DropTrailingBlankLines(*m_placeholderLines);
}

// Must write in the order LoadFromText reads. A placeholder gets its kept lines back in place of
// the three sections, since its item lists hold nothing that was loaded from the project.
bool TBean::SaveToText(TLines& lines) const {
    const bool result = TComp::SaveToText(lines);
    WriteStrField(lines, "Template", m_templateName);
    if (m_placeholder) {
        if (m_placeholderLines != nullptr) {
            lines.insert(lines.end(), m_placeholderLines->begin(), m_placeholderLines->end());
        }
        return result;
    }
    // Written as it is read: without the key a reader takes the read-only state for the user's.
    std::optional<TFlagGuard> userReadOnly;
    // The optional lets the guard exist only with an owner and still last until the function
    // returns, covering all three lists.
    if (Owner() != nullptr) {
        userReadOnly.emplace(Owner()->LoadUserReadOnlyState, true);
    }
    WriteSection(lines, "Properties", true);
    m_properties->SaveState(lines);
    WriteSection(lines, "Methods", true);
    m_methods->SaveState(lines);
    WriteSection(lines, "Events", true);
    m_events->SaveState(lines);
    return result;
}

// The storage counterpart of LoadFromText. Only Properties is required: a storage without Methods
// or Events still loads, and those lists keep their state.
bool TBean::LoadFromStorage(TAbstractStorage& storage) {
    MarkSymbolsStale();
    bool result = TComp::LoadFromStorage(storage);
    m_templateName = storage.ReadStringIfAt("Template", m_templateName);
    if (Owner() == nullptr) {
        return false;
    }
    const TFlagGuard loading(Owner()->LoadingBeans, true);
    if (m_placeholder) {
        // A placeholder that already holds text lines must not be loaded a second time.
        if (m_placeholderLines != nullptr && !m_placeholderLines->empty()) {
            throw std::runtime_error("");
        }
        return result;
    }
    const TFlagGuard readOnly(Owner()->LoadUserReadOnlyState, true);
    // Reading a section name moves the position, so on a mismatch it is set back and the next
    // section can be tried from the same place.
    const auto takeSection = [&storage](std::string_view section) {
        const std::int32_t at = storage.GetPosition();
        if (storage.ReadSectionName() != section) {
            storage.SetPosition(at);
            return false;
        }
        return true;
    };
    const auto readList = [&](TInspList& list, std::string_view section, bool required) {
        if (!takeSection(section)) {
            return !required;
        }
        list.LoadStateFromStorage(storage);
        (void)storage.SkipToSectionEnd("", section);
        // A record that no item takes is skipped and the loop goes on, whereas the text reader
        // stops there. The section end gives a sure place to continue from.
        while (takeSection("ItemState")) {
            // A record without a symbol gets UnmatchedStateSymbol in its place.
            const std::string symbol =
                storage.ReadString("ItemSymbol", std::string(UnmatchedStateSymbol));
            (void)list.LoadStateElsewhereFromStorage(storage, symbol);
            (void)storage.SkipToSectionEnd("", "ItemState");
        }
        return true;
    };
    result = result && readList(*m_properties, "Properties", true);
    // Returns before FinishStateLoad, so the link items are not collected after a failed load.
    if (!result) {
        return false;
    }
    (void)readList(*m_methods, "Methods", false);
    (void)readList(*m_events, "Events", false);
    FinishStateLoad();
    return result;
}

// Each list is written between a section's begin and end, which LoadFromStorage relies on to skip
// unread parts.
bool TBean::SaveToStorage(TAbstractStorage& storage) const {
    const bool result = TComp::SaveToStorage(storage);
    storage.WriteString("Template", m_templateName);
    if (m_placeholder) {
        return result;
    }
    std::optional<TFlagGuard> userReadOnly;
    if (Owner() != nullptr) {
        userReadOnly.emplace(Owner()->LoadUserReadOnlyState, true);
    }
    const auto writeList = [&](const TInspList& list, std::string_view section) {
        storage.BeginSection(section, true);
        list.SaveStateToStorage(storage);
        storage.EndSection("", section, true);
    };
    writeList(*m_properties, "Properties");
    writeList(*m_methods, "Methods");
    writeList(*m_events, "Events");
    return result;
}

// A reduced form: the template name is written only when there is one, and the lists write their
// simple state without the owner's read-only flag being set.
void TBean::SaveSimpleState(TAbstractStorage& storage) const {
    TComp::SaveSimpleState(storage);
    if (!m_templateName.empty()) {
        storage.WriteString("Template", m_templateName);
    }
    if (m_placeholder) {
        return;
    }
    const auto writeList = [&](const TInspList& list, std::string_view section) {
        storage.BeginSection(section, true);
        list.SaveSimpleState(storage);
        storage.EndSection("", section, true);
    };
    writeList(*m_properties, "Properties");
    writeList(*m_methods, "Methods");
    writeList(*m_events, "Events");
}

bool TBean::LoadFromTemplate(std::string_view templateName, const TLines& lines, int& cursor) {
    m_templateName = templateName;
    const bool result = TComp::LoadFromTemplate(templateName, lines, cursor);
    // Set again so that the bean ends up with this name, whatever the base load read into the
    // field. The first assignment makes it available during that load.
    m_templateName = templateName;
    if (Owner() != nullptr) {
        Owner()->EventNamePrefix.clear();
    }
    return result;
}

void TBean::SetListsMode(bool apply, bool loading) {
    m_properties->CheckGlobalValues(apply, loading);
    m_methods->CheckGlobalValues(apply, loading);
    m_events->CheckGlobalValues(apply, loading);
}

// The lists hold plain pointers into the property items and go stale when items are replaced, so
// this must run again after each load.
void TBean::CollectLinkItems() {
    m_inheritItems.clear();
    m_initCodeItems.clear();
    const std::vector<TInspItem*> items = AllItemsOf(m_properties.get(), true);
    // Both lists are filled from the last item to the first. LoadGenerationInfo and
    // SaveGenerationInfo walk them backwards and so meet the items in their original order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (dynamic_cast<TInhrItem*>(*it) != nullptr) {
            m_inheritItems.push_back(*it);
        } else if (dynamic_cast<TInitCodeItem*>(*it) != nullptr) {
            m_initCodeItems.push_back(*it);
        }
    }
    BeanProject().RequestNodeRefresh(*this);
    for (std::size_t mode = 0; mode < m_speedItems.size(); ++mode) {
        TInspItem* const item =
            m_properties != nullptr ? m_properties->FindBySymbol(SpeedSymbols[mode]) : nullptr;
        // An item counts only if both symbol and class fit. Otherwise the mode's entry is null,
        // which also removes a pointer left from an earlier call.
        m_speedItems[mode] = item != nullptr && IsSpeedClass(item) ? item : nullptr;
    }
}

// --- generation information ------------------------------------------------------------

bool TBean::LoadGenerationInfo(const TLines& lines, int& cursor) {
    bool changed = TComp::LoadGenerationInfo(lines, cursor);
    for (auto it = m_initCodeItems.rbegin(); it != m_initCodeItems.rend(); ++it) {
        // The cast needs no check, as CollectLinkItems puts only items of this class into the
        // list.
        auto* const code = static_cast<TInitCodeItem*>(*it);
        code->setGeneratedCodeId(
            ReadStrField(lines, cursor, code->symbol(), code->generatedCodeId()));
    }
    for (auto it = m_inheritItems.rbegin(); it != m_inheritItems.rend(); ++it) {
        const auto* const inhr = dynamic_cast<const TInhrItem*>(*it);
        TComp* const inherited = inhr != nullptr ? inhr->inheritedBean() : nullptr;
        if (inherited == nullptr) {
            continue;
        }
        int probe = cursor;
        if (!NextSectionIs(lines, probe, std::to_string(inherited->CompNumb()))) {
            // Without its record the inherited bean's modules count as changed.
            changed = true;
            continue;
        }
        cursor = probe;
        // The call stands before the || so that the inherited bean reads its record, and moves the
        // cursor past it, even when a change is already known.
        changed = inherited->LoadGenerationInfo(lines, cursor) || changed;
    }
    return changed;
}

void TBean::SaveGenerationInfo(TLines& lines) {
    TComp::SaveGenerationInfo(lines);
    for (auto it = m_initCodeItems.rbegin(); it != m_initCodeItems.rend(); ++it) {
        auto* const code = static_cast<TInitCodeItem*>(*it);
        // The id moves on only when the item is switched on and the bean was generated. In other
        // cases the old id is written again, so it keeps describing the code that was last
        // generated.
        if (code->getValue() && Generated()) {
            code->setGeneratedCodeId(code->getExpandedCodeId());
        }
        WriteStrField(lines, code->symbol(), code->generatedCodeId());
    }
    for (auto it = m_inheritItems.rbegin(); it != m_inheritItems.rend(); ++it) {
        const auto* const inhr = dynamic_cast<const TInhrItem*>(*it);
        TComp* const inherited = inhr != nullptr ? inhr->inheritedBean() : nullptr;
        if (inherited == nullptr) {
            continue;
        }
        WriteSection(lines, std::to_string(inherited->CompNumb()), false);
        inherited->SaveGenerationInfo(lines);
    }
}

// --- rules ------------------------------------------------------------------------------------

bool TBean::CheckRules() {
    bool result = true;
    // Beans with KindFlag are inherited ones and are left out of this rule.
    if (GetEnabled() && !IsActive() && !KindFlag()) {
        ReportGenerationMessage(0, "Bean is disabled in all speed modes");
        result = false;
    }
    if (!m_operatingSystemId.empty() && GetEnabled()) {
        const TComp* const system = BeanProject().FindOperatingSystemBean();
        // The project may name this very bean as its operating system, which is no conflict. The
        // same test is made for the one-instance holder below.
        if (system != nullptr && system != this) {
            ReportGenerationMessage(0, "Project already contains another Operating System");
        }
    }
    if (GetEnabled() && !FamilySuffix().empty()) {
        if (const ICpuBean* cpu = BeanProject().TargetCpu();
            cpu != nullptr && !SameText(cpu->FamilyName(), FamilySuffix())) {
            ReportGenerationMessage(
                0, "Peripheral Initialization bean is not supported for selected target CPU");
        }
    }
    bool listsOk = true;
    for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
        // CheckItems stands before the && so that all three lists are checked, even after one has
        // failed.
        listsOk = list->CheckItems() && listsOk;
    }
    if (!listsOk) {
        result = false;
        SetErrorFlags(ErrorFlags() | TBeanError::ItemError);
    }
    if (GetEnabled() && !m_oneInstanceKey.empty()) {
        const TComp* const holder = BeanProject().OneInstanceBean(m_oneInstanceKey);
        if (holder != nullptr && holder != this) {
            // The key doubles as message text: if it differs from the base type name it is
            // reported as it stands, otherwise the standard sentence is built around the type
            // name.
            ReportGenerationMessage(0, m_oneInstanceKey != GetBaseTypeName()
                                           ? m_oneInstanceKey
                                           : "Only one instance of bean " + GetBaseTypeName() +
                                                 " is supported in the project.");
        }
    }
    return result;
}

// Asks the lists for their own error state and changes nothing. A list that is not a TNodeList is
// passed over.
bool TBean::HasItemErrors() const {
    for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
        if (auto* const node = dynamic_cast<TNodeList*>(list);
            node != nullptr && node->HasErrors()) {
            return true;
        }
    }
    return false;
}

// Looks at the items one by one, going through all of them. It can only set the ItemError flag;
// lifting it is left to UpdateErrorState and PostCheck.
bool TBean::CheckItemLists() {
    bool ok = true;
    for (TInspList* list : {PropertyList(), MethodList(), EventList()}) {
        for (TInspItem* item : AllItemsOf(list, false)) {
            if (item->hasError()) {
                ok = false;
            }
        }
    }
    if (!ok) {
        SetErrorFlags(ErrorFlags() | TBeanError::ItemError);
    }
    return ok;
}

std::string TBean::GeneralErrorText() {
    return GetProgramMessage(MsgBeanSettingError);
}

// m_errorReported limits the message to one until WithdrawGeneralError resets it. Inherited beans
// report nothing here, because UpdateErrorState marks the item that owns them instead.
void TBean::ReportGeneralError() {
    if (m_errorReported || KindFlag() || Owner() == nullptr) {
        return;
    }
    // Run kind 0 holds for this message alone, so it is not filed under a run that happens to be
    // in progress.
    const TRunKindGuard none(Owner(), 0);
    ReportGenerationMessage(0, GeneralErrorText());
    m_errorReported = true;
}

void TBean::WithdrawGeneralError() {
    if (!m_errorReported || Owner() == nullptr) {
        return;
    }
    (void)Owner()->ErrorReport().DeleteOwnerMessages(
        GetDeviceName(), "ERROR: " + GeneralErrorText(), true, true, this);
    m_errorReported = false;
}

// Acts on changes only: the ItemError flag is compared with what the lists say now, so repeated
// calls do not report twice. A disabled bean, or one being checked, is left alone.
void TBean::UpdateErrorState() {
    if (m_checking || !GetEnabled()) {
        return;
    }
    // For an inherited bean this is the item in the owning bean that refers to it. Errors are
    // shown on that item, so they surface in the bean the user sees.
    TInspItem* const owningItem = KindFlag() ? InheritItem() : nullptr;
    if (HasItemErrors()) {
        if ((ErrorFlags() & TBeanError::ItemError) == 0) {
            SetErrorFlags(ErrorFlags() | TBeanError::ItemError);
            // During a recheck only the flag is set, without a message, item mark or image.
            if (Owner() != nullptr && !Owner()->RecheckRunning) {
                if (!KindFlag()) {
                    ReportGeneralError();
                } else if (owningItem != nullptr && !owningItem->hasError()) {
                    owningItem->setError(InheritedSettingsError);
                    if (TInspList* const list = owningItem->list()) {
                        list->ErrorsChanged();
                    }
                }
                SetImageIndex(1);
            }
        }
    } else if ((ErrorFlags() & TBeanError::ItemError) != 0) {
        SetErrorFlags(ErrorFlags() & ~TBeanError::ItemError);
        if (KindFlag()) {
            SetImageIndex(5);
        } else if (m_errorReported && Owner() != nullptr) {
            const int image = Owner()->ErrorReport().DeleteOwnerMessages(
                GetDeviceName(), "ERROR: " + GeneralErrorText(), false, false, this);
            // The call gives back the image for what remains: StatusNone leaves the present image,
            // and any value other than 1 also lifts the Error flag.
            if (image != StatusNone) {
                SetImageIndex(static_cast<std::uint8_t>(image));
            }
            if (image != 1) {
                SetErrorFlags(ErrorFlags() & ~TBeanError::Error);
            }
        }
        if (owningItem != nullptr && owningItem->hasError()) {
            owningItem->clearError();
            if (TInspList* const list = owningItem->list()) {
                list->ErrorsChanged();
            }
        }
    }
    // Refreshed even when the flag did not change, since single items may have gained or lost
    // errors.
    if (IInspectorWindow& inspector = InspectorWindow(); inspector.InspectedNode() == this) {
        inspector.Refresh();
    }
}

// The rules come before the test run, which is made only for an enabled bean with no error so far:
// a template run on wrong settings would just add follow-up errors.
void TBean::PostCheck(bool flag) {
    const bool rules = CheckRules();
    if (ShowTimingErrors()) {
        SetErrorFlags(ErrorFlags() | TBeanError::Timing);
    }
    if (flag && GetEnabled() && rules && GetErrorFlags() == 0) {
        (void)TestRunIfPossible(2);
    }
    if (KindFlag()) {
        // The owning bean shows the errors of its inherited beans, so it is checked again.
        // Afterwards this bean's ItemError flag is set or cleared directly from its lists.
        if (TBean* const owner = GetItemBean(InheritItem())) {
            owner->Check(true, nullptr);
        }
        SetErrorFlags(HasItemErrors() ? ErrorFlags() | TBeanError::ItemError
                                      : ErrorFlags() & ~TBeanError::ItemError);
    }
}

void TBean::ResetItems() {
    // During destruction the items may already be partly gone, so they are not notified.
    if (m_destroying) {
        return;
    }
    // A null item tells every item that something outside it changed.
    (void)m_methods->NotifyItemChanged(nullptr);
    (void)m_events->NotifyItemChanged(nullptr);
    (void)m_properties->NotifyItemChanged(nullptr);
    for (TBean* inherited : InheritedBeans()) {
        inherited->ResetItems();
    }
    // The items may now give other values, so FillTestOutput must run the template again before
    // the cached output is used.
    m_testOutputValid = false;
}

} // namespace ds
