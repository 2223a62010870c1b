// The working half of the peripheral item: storing a value, taking and giving back the device
// in the CPU model, shared use, the reaction to other items' changes, the checks with their
// messages, and the automatic choice of a device.

#include "hwitems/prph_item.h"

#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "environment/env_config.h"
#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/cpu_other_connections.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include "items/insp_list.h"

#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "foundation/text_utils.h"
#include "project/program_options.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// Counts repeats after the first attempt, so allocInCpu takes a device at most five times.
constexpr int ResourceUseRetries = 4;
constexpr std::string_view RenameCheckCaption = "Always ask";

// A null list holds nothing here. Callers for whom null means "no restriction" test the pointer
// themselves before asking.
bool ListedIn(const std::vector<std::string>* names, std::string_view name) {
    return names != nullptr && std::find(names->begin(), names->end(), name) != names->end();
}

// Sets a flag for the guard's life and gives it its old value back, also when unwinding.
class TRestoreFlag final {
public:
    // A null flag is allowed and makes the guard do nothing, so callers can create one without
    // first testing for a status object.
    TRestoreFlag(bool* flag, bool value) : m_flag(flag), m_old(flag != nullptr && *flag) {
        if (m_flag != nullptr) {
            *m_flag = value;
        }
    }
    ~TRestoreFlag() {
        if (m_flag != nullptr) {
            *m_flag = m_old;
        }
    }
    // A copy would write the old value back a second time, possibly after someone else had set the
    // flag.
    TRestoreFlag(const TRestoreFlag&) = delete;
    TRestoreFlag& operator=(const TRestoreFlag&) = delete;

private:
    bool* m_flag;
    bool m_old;
};

TProject* ProjectOfItem(const TInspItem& item) {
    TKS_Sts* const sts = item.status();
    return sts != nullptr ? sts->Project : nullptr;
}

} // namespace

// --- storing a value
// ------------------------------------------------------------------------------

bool TPrphItem::IsItemShown() const {
    // One hidden ancestor is enough to hide the item, so the whole chain of parents is walked.
    for (const TInspItem* item = this; item != nullptr; item = item->parentItem()) {
        if (!item->isShown()) {
            return false;
        }
    }
    return true;
}

bool TPrphItem::BeanEnabled() const {
    const TBean* const bean = Bean();
    return bean != nullptr && bean->GetEnabled();
}

void TPrphItem::OfferRename(std::string& value) {
    const std::string current = getText();
    TCpu* const cpu = Cpu();
    const TProject* const project = ProjectOfItem(*this);
    // The offer is made when the item's present name is unknown to the CPU and the new one is
    // known. That is the case where giving the CPU's device the old name lets the item keep it.
    // Hidden items, disabled beans and a project still loading are passed over without a question.
    if (!ProgramOptions().RenamePeripheries || getDefinedReadOnly() || current.empty() ||
        value.empty() || cpu == nullptr || !IsItemShown() || cpu->IsDevice(current) ||
        cpu->HasSharedDeviceEntry(current) ||
        !(cpu->IsDevice(value) || cpu->HasSharedDeviceEntry(value)) ||
        !cpu->IsNonVectorDevice(value) || !BeanEnabled() ||
        (project != nullptr && project->Loading())) {
        return;
    }
    // The box writes its check mark into alwaysAsk, which is stored whatever the answer was.
    // Clearing the mark thus ends later questions even when the user declines this one.
    bool alwaysAsk = ProgramOptions().RenamePeripheries;
    const int answer = ShowMessageBoxEx(
        YN_CNFRM, "Rename peripheral \"" + value + "\" into name \"" + current + "\"?",
        RenameCheckCaption, &alwaysAsk);
    ProgramOptions().RenamePeripheries = alwaysAsk;
    if (answer != ModalYes) {
        return;
    }
    // With "X" held and "Y" chosen, a yes renames device Y to X in the CPU model and sets value
    // back to "X", so the caller goes on to store X. The candidate list was built with the old
    // name and has to be dropped.
    cpu->NameSet(value, current);
    cpu->NameBuild();
    value = current;
    DropCandidates();
}

void TPrphItem::setText(std::string_view text) {
    // The comparison uses the requested text and comes before the rename offer. After an accepted
    // rename the stored text equals the old one, yet the steps below still run, so the device now
    // known by that name gets taken.
    if (text == getText()) {
        return;
    }
    std::string stored(text);
    OfferRename(stored);
    // The old device is given back while the item still holds its old text: do_dealloc returns at
    // once on an empty text, and the release may fall back on the text to name the device. Passing
    // true leaves the processing of changed items to the single call further down.
    do_dealloc(true);
    beforeValueChange();
    setValueDirect(stored);
    afterValueChange();
    do_alloc(true);
    doChanged();
    TKS_Sts* const sts = status();
    TProject* const project = ProjectOfItem(*this);
    if (project != nullptr) {
        project->ProcessChangedItems();
    }
    // While beans are loading neither the tree nor the marked beans are refreshed. Otherwise a
    // project tree gets a refresh request, and without a tree the marked beans are rechecked
    // directly.
    if (sts != nullptr && !sts->LoadingBeans) {
        if (IProjectTree* const tree = ProjectTreeOf(sts)) {
            tree->RequestRefresh(false);
        } else if (project != nullptr) {
            project->RecheckMarkedBeans(false);
        }
    }
    // The silent check sets the flag without composing a message. It has to come before
    // AssignBeanName, which gives up on an item with an error.
    setErrorFlag(HasValueError(stored));
    AssignBeanName();
}

void TPrphItem::AssignBeanName() {
    TBean* const bean = Bean();
    const TCpu* const cpu = Cpu();
    const TKS_Sts* const sts = status();
    // During the loading of beans the name is left alone, except while a component is being
    // loaded.
    if (!GetSetBeanName() || !ProgramOptions().AssignBeanNameToPrph || bean == nullptr ||
        hasError() || cpu == nullptr ||
        (sts != nullptr && sts->LoadingBeans && !sts->LoadingComponent)) {
        return;
    }
    const std::string stored = getText();
    // The bean's device name follows a known device. If the item holds none but the bean still
    // carries the name of a device, it gets a neutral unique name, so it does not seem to stand
    // for that device.
    if (cpu->IsDevice(stored)) {
        (void)bean->SetDeviceName(stored);
    } else if (cpu->IsDevice(bean->GetDeviceName())) {
        bean->AssignUniqueName("Bean");
    }
}

// --- allocation
// -----------------------------------------------------------------------------------

void TPrphItem::do_alloc(bool flag) {
    TCpu* const cpu = Cpu();
    const std::string device = getText();
    // The busy flag stops re-entry. Taking a device sends notices that can make this item choose
    // again; the nested setText then changes the text, but its do_dealloc and do_alloc return
    // here, and allocInCpu notices the new text itself.
    if (!GetAllocate() || GetAllocated() || cpu == nullptr || !isEnabled() || !BeanEnabled() ||
        !(cpu->IsDevice(device) || cpu->HasSharedDeviceEntry(device)) ||
        hasPrphFlag(TPrphFlag::AllocationBusy)) {
        return;
    }
    struct TBusy {
        TPrphItem& item;
        explicit TBusy(TPrphItem& i) : item(i) {
            item.setPrphFlag(TPrphFlag::AllocationBusy, true);
        }
        ~TBusy() { item.setPrphFlag(TPrphFlag::AllocationBusy, false); }
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;
    } busy(*this);
    // With flag set, ReallocGuard of the CPU's owner is raised for the time of the allocation.
    // Locals are destroyed in reverse order, so the guard gets its old value back before the busy
    // flag is cleared.
    TKS_Sts* const cpuStatus = flag ? cpu->Owner() : nullptr;
    const TRestoreFlag guard(cpuStatus != nullptr ? &cpuStatus->ReallocGuard : nullptr, true);
    allocInCpu();
}

void TPrphItem::allocInCpu() {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    // The item counts as allocated before the device is taken, so whatever reacts to the use
    // already sees it that way.
    SetAllocated(true);
    TBean* const bean = Bean();
    try {
        // If the text is "A" and using A makes the item choose "B", A is released and B is used;
        // with the text still "B" the loop ends. When the text changes every time, the fifth
        // device is kept although the text has moved on, and m_heldDevice remembers which one it
        // was.
        for (int retries = ResourceUseRetries;; --retries) {
            const std::string used = getText();
            UseDevice(*cpu, used, bean);
            m_heldDevice = used;
            if (getText() == used || retries == 0) {
                break;
            }
            // The notices of the use made the item choose again: give back what it took.
            ReleaseDevice(*cpu, used);
            m_heldDevice.clear();
        }
    } catch (...) {
        // Nothing is held: a later release must not lower counts never raised.
        SetAllocated(false);
        m_heldDevice.clear();
        throw;
    }
}

void TPrphItem::do_dealloc(bool flag) {
    TCpu* const cpu = Cpu();
    if (!GetAllocated() || cpu == nullptr || getText().empty() ||
        hasPrphFlag(TPrphFlag::AllocationBusy)) {
        return;
    }
    {
        TKS_Sts* const sts = status();
        const TRestoreFlag guard(sts != nullptr ? &sts->ReallocGuard : nullptr, true);
        // Set by hand and cleared on both ways out, so an exception cannot leave the item blocked
        // for later allocations.
        setPrphFlag(TPrphFlag::AllocationBusy, true);
        try {
            deallocInCpu();
        } catch (...) {
            setPrphFlag(TPrphFlag::AllocationBusy, false);
            throw;
        }
        setPrphFlag(TPrphFlag::AllocationBusy, false);
    }
    // This runs after the guard and the busy flag are reset, so items that react to the change can
    // make this one allocate again. Callers that pass true process the changes themselves or leave
    // them pending.
    if (!flag) {
        if (TProject* const project = ProjectOfItem(*this)) {
            project->ProcessChangedItems();
        }
    }
}

void TPrphItem::deallocInCpu() {
    SetAllocated(false);
    // The device taken, which differs from the value when the item chose again while the
    // allocation's retries ran out.
    const std::string held = m_heldDevice.empty() ? getText() : m_heldDevice;
    m_heldDevice.clear();
    if (TCpu* const cpu = Cpu()) {
        ReleaseDevice(*cpu, held);
    }
}

void TPrphItem::UseDevice(TCpu& cpu, std::string_view device, TBean* bean) {
    cpu.ResourceUse(device, bean);
}

void TPrphItem::ReleaseDevice(TCpu& cpu, std::string_view device) {
    cpu.ResourceRelease(device);
}

void TPrphItem::ClearValueQuietly() {
    // The release has to come first, because do_dealloc does nothing once the text is empty. The
    // value is then set without notices, check or new allocation.
    if (GetAllocated()) {
        do_dealloc(true);
    }
    setValueDirect("");
}

void TPrphItem::ToggleSharedMode() {
    if (!GetAllowSharing()) {
        return;
    }
    setPrphFlag(TPrphFlag::SharedMode, !hasPrphFlag(TPrphFlag::SharedMode));
    UpdateSharingImage();
    // The mode the item had still decides what it holds.
    const bool allocated = GetAllocated();
    // The flag is put back to exclusive for the release and then set to the new mode again, so
    // do_alloc below decides under the new mode. The CPU is told of the mode last, when the
    // allocation is settled.
    if (allocated) {
        const bool shared = hasPrphFlag(TPrphFlag::SharedMode);
        setPrphFlag(TPrphFlag::SharedMode, false);
        do_dealloc(false);
        setPrphFlag(TPrphFlag::SharedMode, shared);
    }
    do_alloc(false);
    checkIt_Ex();
    if (TCpu* const cpu = Cpu()) {
        cpu->RegisterResourceItem(this, IsSharedMode());
    }
}

int TPrphItem::action(IInspectorBox* box, int code, int x, int y) {
    // The same code is handled in action_RO, so a read-only item can change its sharing too. The
    // result is 2 even when ToggleSharedMode declines because sharing is not allowed.
    if (code == 5) {
        ToggleSharedMode();
        return 2;
    }
    return TVrntItem::action(box, code, x, y);
}

int TPrphItem::action_RO(IInspectorBox* box, int code, int x, int y) {
    if (code == 5) {
        ToggleSharedMode();
        return 2;
    }
    return TVrntItem::action_RO(box, code, x, y);
}

void TPrphItem::itemChanged(TInspItem* item) {
    TVrntItem::itemChanged(item);
    TCpu* const cpu = Cpu();
    if (item == nullptr) {
        DropCandidates();
        UpdateSharingImage();
        if (cpu != nullptr && IsSharedMode()) {
            cpu->RegisterResourceItem(this, true);
        }
    }
    // A general notice and a change of a speed item both can make the present device unsuitable,
    // so the choice is reconsidered for either.
    if (item == nullptr || dynamic_cast<TSpeedItem*>(item) != nullptr) {
        if (GetAllocate() && cpu != nullptr && cpu->IsDevice(getText())) {
            const bool active = isEnabled() && BeanEnabled();
            if (active && isAutoSetNeeded()) {
                RunAutoSelect();
            }
            // Allocation is brought into line with the active state: a device held in a disabled
            // bean is given back, one not yet held in an enabled bean is taken. It is read after
            // the automatic choice, whose setText may already have allocated.
            if (GetAllocated() != active) {
                if (GetAllocated()) {
                    do_dealloc(false);
                } else {
                    do_alloc(false);
                }
            }
            return;
        }
    }
    // An item that allocates nothing or holds no device chooses on every general notice.
    if (item == nullptr || item == m_father) {
        if (isAutoSetNeeded()) {
            RunAutoSelect();
        }
        checkIt_Ex();
    }
}

// --- checks
// ---------------------------------------------------------------------------------------

void TPrphItem::ReportError(std::string_view message) {
    // The count rises in silent checks as well, while the text is left alone there. The first
    // message of a check replaces whatever text was shown and later ones are appended, giving
    // "first, second"; a message already contained in the text is not added again.
    ++m_reportCount;
    if (m_silentCheckDepth == 0) {
        const std::string& shown = errorText();
        if (!HasCheckError() || shown.empty()) {
            setErrorText(message);
        } else if (!ContainsStr(shown, message)) {
            setErrorText(shown + ", " + std::string(message));
        }
    }
    SetCheckError(true);
}

void TPrphItem::checkValue(std::string_view value) {
    const TCpu* const cpu = Cpu();
    const std::string device(value);
    // A candidate is merely being considered, so the tests about who shares or owns the device are
    // skipped for it; they concern the device the item really holds.
    const bool checkingCandidate = hasPrphFlag(TPrphFlag::CheckingCandidate);
    const auto kindUsed = [&] { return GetAlreadyUsedText() + GetOtherUserText(); };
    // True when the shown error already says that the device is in use, which keeps a second
    // wording of the same trouble out of the text.
    const auto usedShown = [&] {
        return m_silentCheckDepth == 0 && hasError() &&
               ContainsStr(errorText(), GetAlreadyUsedText());
    };
    // A read-only item that is not required accepts an empty or unknown device without an error;
    // just the sharing rules are applied to a known one.
    if (getDefinedReadOnly() && !GetPrphRequired()) {
        if (cpu == nullptr || !cpu->IsDevice(device)) {
            return;
        }
        if (GetAllocated() && !checkingCandidate && cpu->IsDeviceShared(device) &&
            !(usedShown() || (m_silentCheckDepth == 0 && hasError() &&
                              ContainsStr(errorText(), "\" is already used by the bean ")))) {
            ReportError(kindUsed());
        }
        if (IsSharedMode() && !checkingCandidate && cpu->OwnerOfDevice(device) == nullptr) {
            ReportError(SharedWithoutOwner);
        }
        return;
    }
    if (cpu == nullptr) {
        ReportError(GetProgramMessage(MsgTargetCpuNotSelected));
        return;
    }
    if (device.empty() || !cpu->IsDevice(device)) {
        // An empty candidate list means that no choice could help, so the message speaks of the
        // CPU. Otherwise an empty value is reported as unassigned, and an unknown name is reported
        // if the item asks for that.
        if (getItemsCached(false).values.empty()) {
            ReportError(
                device.empty()
                    ? "Target CPU does not contain peripheral of this type"
                    : "Unknown peripheral; Target CPU does not contain peripheral of this type");
        } else if (device.empty()) {
            ReportError("Unassigned peripheral");
        } else if (ReportsUnknownName()) {
            ReportError("Unknown peripheral name: " + device);
        }
        return;
    }
    // A shared item uses a device that somebody else must own. An owner of the
    // TCpuOtherConnections kind does not count as one, and the message then names it.
    if (IsSharedMode()) {
        if (!checkingCandidate) {
            const TComp* const owner = cpu->OwnerOfDevice(device);
            if (owner == nullptr) {
                ReportError(SharedWithoutOwner);
            } else if (dynamic_cast<const TCpuOtherConnections*>(owner) != nullptr) {
                ReportError(std::string(SharedWithoutOwner) + ", currently it's allocated by " +
                            owner->GetTypeName());
            }
        }
    } else if (hasPrphFlag(TPrphFlag::Allocate)) {
        // For an exclusive item the trouble is a device with several users. An item that never
        // allocates, handled below, objects to any owner at all.
        if (!checkingCandidate && cpu->IsDeviceShared(device) && !usedShown() &&
            !ContainsStr(errorText(), "\" is already used by the bean ")) {
            ReportError(kindUsed());
        }
    } else if (hasPrphFlag(TPrphFlag::NeverAllocate) && cpu->OwnerOfDevice(device) != nullptr) {
        ReportError(kindUsed());
    }
    if (m_father != nullptr) {
        const std::string father = m_father->getText();
        if (cpu->IsDevice(father)) {
            // A device has to be a member of the father's device with either the required or the
            // alternative features, so both lists are joined before the search. The forbidden
            // features apply to both.
            std::vector<std::string> members;
            if (TNewList found = cpu->GetDeviceMembers(father, m_requiredFeatures, nullptr,
                                                       m_forbiddenFeatures)) {
                members = std::move(*found);
            }
            if (m_alternativeFeatures != TDeviceFeatureSet{}) {
                if (TNewList more = cpu->GetDeviceMembers(father, m_alternativeFeatures, nullptr,
                                                          m_forbiddenFeatures)) {
                    members.insert(members.end(), more->begin(), more->end());
                }
            }
            if (!ListedIn(&members, device)) {
                ReportError("Peripheral \"" + device + "\" is not part of \"" + father + "\"");
            }
        }
    }
    bool ofKind = false;
    // With caching on, membership in the candidate list decides; otherwise the registers of this
    // one device are tested directly, without building a list.
    if (m_cacheCandidates) {
        const TPopupValues candidates = getItemsCached(false);
        ofKind = ListedIn(&candidates.values, device);
    } else {
        ofKind = MatchesSpecialRegisters(device);
    }
    if (!ofKind) {
        ReportError("Peripheral \"" + device + "\" does not support required hardware interface");
    }
}

void TPrphItem::check() {
    TVrntItem::check();
    // The setting error is reported ahead of the value's own errors, so it leads the joined
    // message. The flag is raised here and not cleared, which leaves an error from the base check
    // standing.
    if (!m_settingError.empty()) {
        ReportError(m_settingError);
    }
    checkValue(getText());
    if (HasCheckError()) {
        setErrorFlag(true);
    }
}

bool TPrphItem::SilentCheck(std::string_view value, bool asCandidate) {
    // Tested before anything is changed, so the exception leaves no state to restore. It is thrown
    // from a depth of 32766 on.
    if (m_silentCheckDepth >= std::numeric_limits<std::int16_t>::max() - 1) {
        throw std::overflow_error("Silent check nesting overflow");
    }
    const bool savedError = HasCheckError();
    const bool savedCandidate = hasPrphFlag(TPrphFlag::CheckingCandidate);
    SetCheckError(false);
    ++m_silentCheckDepth;
    // With asCandidate false the flag is not cleared, so a check nested in a candidate check stays
    // one.
    if (asCandidate) {
        setPrphFlag(TPrphFlag::CheckingCandidate, true);
    }
    // The destructor puts the state back also when checkValue throws. On the normal path the
    // return value is read before it runs, so the caller gets the result of this check and not the
    // restored flag.
    struct TRestore {
        TPrphItem& item;
        bool error;
        bool candidate;
        ~TRestore() {
            item.setPrphFlag(TPrphFlag::CheckingCandidate, candidate);
            --item.m_silentCheckDepth;
            item.SetCheckError(error);
        }
    } restore{*this, savedError, savedCandidate};
    checkValue(value);
    return HasCheckError();
}

bool TPrphItem::IsCandidateValid(std::string_view name) {
    return !SilentCheck(name, true);
}

bool TPrphItem::HasValueError(std::string_view value) {
    return SilentCheck(value, false);
}

// --- automatic choice
// -----------------------------------------------------------------------------

bool TPrphItem::isAutoSetNeeded() {
    const TKS_Sts* const sts = status();
    if (sts != nullptr && (sts->LoadingBeans || sts->NoAutoSelect)) {
        return false;
    }
    if (isSettingText()) {
        return false;
    }
    const TAutoSet autoSet = GetAutoSet();
    // A read-only item is chosen for even when its present value is valid, because the user cannot
    // do it; as_NEVER alone prevents that. For other items a valid value ends the matter.
    if (getDefinedReadOnly() && autoSet != TAutoSet::as_NEVER) {
        return true;
    }
    if (autoSet == TAutoSet::as_NONE || autoSet == TAutoSet::as_NEVER) {
        return false;
    }
    if (IsCandidateValid(getText())) {
        return false;
    }
    return Bean() == nullptr || BeanEnabled();
}

void TPrphItem::DoAutoSet() {
    if (isAutoSetNeeded()) {
        RunAutoSelect();
    }
}

void TPrphItem::RunAutoSelect() {
    const TAutoSet autoSet = GetAutoSet();
    // Read-only items and as_ONE_OK want an unambiguous device, so several free ones lead to no
    // choice. The other modes take the first free one.
    if ((getDefinedReadOnly() && autoSet != TAutoSet::as_NEVER) || autoSet == TAutoSet::as_ONE_OK) {
        SelectSingleCandidate(true);
    } else {
        (void)autoSelectValue(nullptr, false);
    }
}

// Returns 0 if the value stays, 1 if a new one was set and 2 if the item ended up empty.
int TPrphItem::autoSelectValue(const std::vector<std::string>* preferred, bool strict) {
    const TPopupValues list = getItems();
    const std::string current = getText();
    std::string chosen;
    bool stopped = false;
    for (std::size_t i = 0; i < list.values.size(); ++i) {
        if (preferred != nullptr && !ListedIn(preferred, list.values[i])) {
            continue;
        }
        const std::uint16_t state = list.icons[i];
        // The first free entry in list order wins. A strict call with a preferred list also
        // accepts entries that are unusable or carry an icon mark, since the caller has named
        // them.
        if (state == TPrphState::Free ||
            (strict && preferred != nullptr &&
             (state == TPrphState::Unusable || (state & PopupIconMark) != 0))) {
            chosen = list.values[i];
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        // Without a match, a list of exactly one entry is taken under as_AUTOSET whatever its
        // state, and other modes keep the present value. A list of several entries, or an empty
        // one, clears the item.
        if (list.values.size() == 1) {
            chosen = GetAutoSet() == TAutoSet::as_AUTOSET ? list.values.front() : current;
        } else {
            chosen.clear();
        }
    }
    if (chosen == current) {
        return 0;
    }
    setText(chosen);
    return getText().empty() ? 2 : 1;
}

// Looks for exactly one free device, or with fallback exactly one used device. One free and two
// used give the free one; no free and one used give the used one; two free give nothing, and then
// an item that is not editable is cleared.
void TPrphItem::SelectSingleCandidate(bool fallback) {
    const TPopupValues list = getItems();
    const bool allocates = GetAllocate();
    std::optional<std::string> free;
    std::optional<std::string> used;
    bool secondUsed = false;
    for (std::size_t i = list.values.size(); i-- > 0;) {
        const std::uint16_t state = list.icons[i];
        if ((state & PopupIconMark) != 0 || state == TPrphState::Unusable) {
            continue;
        }
        // An item that allocates nothing does not care about other users, so each usable entry
        // counts as free for it.
        if (state == TPrphState::Free || !allocates) {
            if (free.has_value()) {
                free.reset();
                used.reset();
                secondUsed = true;
                break;
            }
            free = list.values[i];
        } else if (used.has_value()) {
            // The second used device withdraws the first, and secondUsed keeps a third from being
            // taken for the sole one.
            used.reset();
            secondUsed = true;
        } else if (!secondUsed) {
            used = list.values[i];
        }
    }
    std::optional<std::string> chosen = free;
    if (!chosen.has_value() && fallback && used.has_value()) {
        chosen = used;
    }
    if (chosen.has_value()) {
        setText(*chosen);
    } else if (!isEditable()) {
        setText("");
    }
}

// Each candidate is really stored, and so allocated, before it is judged; one that fails is
// cleared again before the next. Returns 0 for an unchanged value, 1 for a new one, 2 when
// something was tried but an error remains, and 3 when an error remains and nothing was tried.
int TPrphItem::TryCandidates(const std::vector<std::string>* preferred) {
    const std::string before = getText();
    const TPopupValues list = getItems();
    TCpu* const cpu = Cpu();
    const TBean* const bean = Bean();
    bool anySet = false;
    for (const std::string& candidate : list.values) {
        if (preferred != nullptr && !ListedIn(preferred, candidate)) {
            continue;
        }
        if (cpu != nullptr && GetAllocate()) {
            std::uint16_t state = 0;
            const TComp* const owner = cpu->GetDeviceOwner(candidate, state);
            if (owner != nullptr && owner != bean) {
                continue;
            }
            // A null owner can also mean several owners. The users of the device and of those it
            // is bound up with are then looked up, and the candidate is skipped if one belongs to
            // another bean.
            if (owner == nullptr && state == TPrphState::SeveralOwners) {
                const TProject* const project = ProjectOfItem(*this);
                bool foreign = false;
                if (project != nullptr) {
                    for (const auto& user :
                         project->FindUsersOfResources(cpu->GetDeviceClosure(candidate))) {
                        foreign = foreign || TBean::GetItemBean(user.second) != bean;
                    }
                }
                if (foreign) {
                    continue;
                }
            }
        }
        setText(candidate);
        anySet = true;
        if (!HasValueError(getText())) {
            break;
        }
        setText("");
    }
    if (hasError()) {
        return anySet ? 2 : 3;
    }
    return getText() != before ? 1 : 0;
}

std::optional<std::vector<std::string>> TPrphItem::AssignedDevices(int which) const {
    const TProject* const project = ProjectOfItem(*this);
    if (project == nullptr || (which != 1 && which != 2)) {
        return std::nullopt;
    }
    const std::vector<std::string>& devices = project->AssignedDevices(which == 2);
    // An empty list is treated like no list. Passed on as it is, it would rule out every candidate
    // instead of setting no restriction.
    if (devices.empty()) {
        return std::nullopt;
    }
    return devices;
}

int TPrphItem::autoconnect(int devices, int automatic, int third, int allLists) {
    const int base = TVrntItem::autoconnect(devices, automatic, third, allLists);
    const std::optional<std::vector<std::string>> preferred = AssignedDevices(devices);
    // The value of automatic splits into two switches: 0 is strict, 1 is neither strict nor
    // reselecting, and 2 or more may replace a valid value.
    const int own = AutoConnect(preferred.has_value() ? &*preferred : nullptr, automatic == 0,
                                automatic >= 2, third != 0);
    return std::max(base, own);
}

int TPrphItem::AutoConnect(const std::vector<std::string>* preferred, bool strict, bool reselect,
                           bool keepUserValue) {
    int result = 0;
    if (getDefinedReadOnly()) {
        return result;
    }
    if (keepUserValue && getUserReadOnly() && !getText().empty()) {
        return result;
    }
    // An invalid value gets the quick choice by state first. Unless the call is strict, the slower
    // trial of each candidate follows if that did not help.
    if (HasValueError(getText())) {
        result = autoSelectValue(preferred, strict);
        if (!strict && HasValueError(getText())) {
            result = TryCandidates(preferred);
        }
        return result;
    }
    const std::string current = getText();
    if (preferred != nullptr) {
        // A valid device outside the preferred list is given up for the attempt, because the
        // nested call needs an empty item to choose anew. It passes reselect as false, which keeps
        // it from recursing further, and the old device returns unless the attempt reports
        // success.
        if (reselect && !ListedIn(preferred, current)) {
            setText("");
            const int again = AutoConnect(preferred, strict, false, keepUserValue);
            if (again != 1) {
                setText(current);
            } else if (getText() != current) {
                result = 1;
            }
        }
        return result;
    }
    if (!reselect || !isEditable()) {
        return result;
    }
    const TPopupValues list = getItems();
    const auto at = std::find(list.values.begin(), list.values.end(), current);
    const std::size_t count = list.values.size();
    // The search starts behind the present device and wraps around. In A, B, C, D with C held,
    // start is 3 and the order is D, A, B, C, where C itself is skipped. A device not in the list
    // starts at 0, and an empty list never reaches the modulo.
    const std::size_t start =
        at == list.values.end() ? 0 : static_cast<std::size_t>(at - list.values.begin()) + 1;
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t i = (start + step) % count;
        if (list.icons[i] == TPrphState::Free && list.values[i] != current) {
            setText(list.values[i]);
            return 1;
        }
    }
    return result;
}

} // namespace ds
