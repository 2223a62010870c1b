/*
 * Keeps a bean's interrupt vector in step with the peripheral that raises it, and lets a
 * peripheral be picked by whether it can raise one. An interrupt's kind selects the device
 * features that a vector must and must not have; these filter the candidates, the checks and the
 * vectors derived from the source. A change of the source flows through itemChanged and
 * followSource into the item's text, and then into the CPU's table of priority users. That table,
 * keyed by vector, is shared by the beans and tells whether an interrupt is shared. Allocating a
 * timer channel may take its whole reload counter instead.
 */
#include "hwitems/intr_item.h"

#include "hwitems/i_counter_source.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "project/bean.h"

#include "items/item_links.h"

#include "foundation/program_messages.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

namespace ds {

ICounterSource::~ICounterSource() = default;

namespace {

// The entry of the program's message table for a timer that lacks the chosen vector.
constexpr int TimerWithoutInterruptMessage = 6;

// One interrupt kind: the text that saveItem writes and loadItem looks up, and the feature
// keywords a vector must have and must not have.
struct TIntrKind {
    std::string_view Text;
    std::string_view Required;
    std::string_view Forbidden;
};

// Indexed by the numeric value of TIntrType, and loadItem turns a row's position back into the
// type, so the rows must stay in the order of the enumeration. "cfpi", for example, stands at
// index 5 and is read as the type with value 5.
constexpr std::array<TIntrKind, 14> IntrKinds = {{
    {"normal", "INTERRUPT", "RESERVED ISPIN"},
    {"external", "INTERRUPT EXTERN", "RESERVED ISPIN"},
    {"compare", "INTERRUPT", "RESERVED ISPIN"},
    {"capture", "INTERRUPT", "RESERVED ISPIN"},
    {"freerun", "INTERRUPT", "RESERVED ISPIN"},
    {"cfpi", "INTERRUPT", "RESERVED ISPIN"},
    {"counter", "INTERRUPT", "RESERVED ISPIN"},
    {"serial_rxd", "INTERRUPT RXD", "RESERVED ISPIN"},
    {"serial_txd", "INTERRUPT TXD", "RESERVED ISPIN"},
    {"serial_spec", "INTERRUPT", "RESERVED ISPIN TXD RXD"},
    {"can_rxd", "INTERRUPT RXD", "RESERVED ISPIN"},
    {"can_txd", "INTERRUPT TXD", "RESERVED ISPIN"},
    {"can_spec", "INTERRUPT", "RESERVED ISPIN TXD RXD"},
    {"any", "INTERRUPT", "RESERVED ISPIN"},
}};

// The feature set of keywords that the database format defines.
TDeviceFeatureSet Features(std::string_view keywords) {
    // Keywords that cannot be parsed stop a build with asserts; without asserts they turn into the
    // empty set, which as a requirement would demand nothing.
    const std::optional<TDeviceFeatureSet> set = ParseFeatureKeywords(keywords);
    assert(set.has_value() && "keywords of the feature table");
    return set.value_or(TDeviceFeatureSet{});
}

// The device's one interrupt that is neither reserved nor a pin.
std::string CooperatingInterrupt(const TCpu& cpu, std::string_view device) {
    // Starts empty, so that callers can read an empty result as "no such interrupt".
    std::string vector;
    cpu.GetDeviceCooperative(device, Features("INTERRUPT"), vector, Features("RESERVED ISPIN"));
    return vector;
}

// A pin that raises an interrupt of its own.
bool IsInterruptPin(const TCpu& cpu, std::string_view device) {
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(device, features);
    // Both features have to be there: a pin without an interrupt of its own does not count, nor
    // does an interrupt that is no pin.
    return Features("ISPIN INTERRUPT").IsSubsetOf(features);
}

// The interrupt that an interrupt pin feeds.
std::string FeedInterrupt(const TCpu& cpu, std::string_view pin) {
    std::string father;
    cpu.GetDeviceFather(pin, Features("INTERRUPT"), father);
    return father;
}

std::string SourceMessage(std::string_view source, std::string_view what) {
    return "Peripheral \"" + std::string(source) + "\" does not support " + std::string(what);
}

} // namespace

std::string_view IntrTypeText(TIntrType type) {
    return IntrKinds[static_cast<std::size_t>(type)].Text;
}

// --- TIntrItem -----------------------------------------------------------------------------------

TIntrItem::TIntrItem(TInspList* owner) : TPrphItem(owner) {
    // The qualified call names the version that runs: a derived class is not yet built at this
    // point, so its init cannot be reached from here and it has to call its own.
    TIntrItem::init();
}

// The base class is still whole while this body runs, so the vector text and the CPU needed for
// the removal can still be read.
TIntrItem::~TIntrItem() {
    // The CPU bean's table must not keep an item that is gone.
    UnregisterPriorityUser();
}

std::string_view TIntrItem::className() const {
    return "TIntrItem";
}

// The base runs first, so that the values set here are the ones that remain. SetIntType then fills
// the feature sets for the normal kind.
void TIntrItem::init() {
    TPrphItem::init();
    SetAllocated(false);
    SetIntRequested(true);
    SetIntType(TIntrType::intrNORMAL);
    SetIntUsed(true);
}

// The operators work on int, hence the cast back to eight bits. With flags 5, switching bit 4 off
// gives 5 & ~4 = 1, and switching it on again gives 5; the other flags keep their state.
void TIntrItem::setIntrFlag(std::uint8_t bit, bool on) {
    m_intFlags = static_cast<std::uint8_t>(on ? (m_intFlags | bit) : (m_intFlags & ~bit));
}

// Rebuilds the feature sets from the table row instead of adjusting them, so features added to
// them by hand are lost on the next call. For "serial_rxd" the vector needs INTERRUPT and RXD and
// must not have RESERVED or ISPIN, nor RESETINT while reset interrupts are not enabled.
void TIntrItem::SetIntType(TIntrType type) {
    m_type = type;
    const TIntrKind& kind = IntrKinds[static_cast<std::size_t>(type)];
    RequiredFeatures() = Features(kind.Required);
    ForbiddenFeatures() = Features(kind.Forbidden);
    if (!IntResetEnabled()) {
        ForbiddenFeatures().Include(FeatureBit("RESETINT"));
    }
    AlternativeFeatures() =
        type == TIntrType::intrCFPI ? Features("INTERRUPT") : TDeviceFeatureSet{};
    // The candidates were filtered with the former sets; kept, they would let sourceVector match
    // against vectors of the old kind.
    DropCandidates();
}

// The flag has an effect only through the forbidden features, so the current type is set again to
// rebuild them.
void TIntrItem::SetIntResetEnabled(bool on) {
    setIntrFlag(TIntrFlag::ResetEnabled, on);
    SetIntType(m_type);
}

// From an item of another class only the base part is taken over. The links are copied as they
// are, so both items then refer to the same source and priority items.
void TIntrItem::assign(const TInspItem& source) {
    TPrphItem::assign(source);
    const auto* const other = dynamic_cast<const TIntrItem*>(&source);
    if (other == nullptr) {
        return;
    }
    m_priority = other->m_priority;
    SetIntRequested(other->IntRequested());
    // Set directly and not through SetIntResetEnabled, since SetIntType below rebuilds the feature
    // sets anyway. It must come before that call, which reads the flag.
    setIntrFlag(TIntrFlag::ResetEnabled, other->IntResetEnabled());
    m_source = other->m_source;
    SetIntType(other->m_type);
    SetIntUsed(other->IntUsed());
    SetIntUsedOnlyOnce(other->IntUsedOnlyOnce());
}

IDeviceOwner* TIntrItem::OwnerBean() const {
    TCpu* const cpu = Cpu();
    return cpu != nullptr ? cpu->OwnerOf(Bean()) : nullptr;
}

// Enters this item in the CPU's table under its vector, together with the level of its priority
// item, or -1 when it has none. An unused interrupt, an empty vector, or a disabled item or bean
// enters nothing.
void TIntrItem::RegisterPriorityUser() {
    TCpu* const cpu = Cpu();
    const std::string vector = getText();
    const TBean* const bean = Bean();
    if (!IntUsed() || cpu == nullptr || vector.empty() || !isEnabled() || bean == nullptr ||
        !bean->GetEnabled()) {
        return;
    }
    const std::int64_t level = m_priority != nullptr ? m_priority->Level() : -1;
    cpu->PriorityUsers().SetInterruptPriorityUser(this, vector, false, level);
}

// Does not ask whether the item or its bean is enabled, because itemChanged calls it just when the
// item has been disabled. The entry is looked up under the present text, so this has to run while
// the text is still the registered vector and the interrupt still counts as used.
void TIntrItem::UnregisterPriorityUser() {
    TCpu* const cpu = Cpu();
    const std::string vector = getText();
    if (!IntUsed() || cpu == nullptr || vector.empty()) {
        return;
    }
    cpu->PriorityUsers().RemoveInterruptPriorityUser(this, vector);
}

bool TIntrItem::IsShared(std::string_view vector) const {
    TCpu* const cpu = Cpu();
    return cpu != nullptr && cpu->PriorityUsers().IsPriorityUsedByMoreBeans(vector);
}

void TIntrItem::do_alloc(bool flag) {
    RegisterPriorityUser();
    TPrphItem::do_alloc(flag);
}

// Undoes do_alloc in reverse order: the base lets go first, the priority entry goes last.
void TIntrItem::do_dealloc(bool flag) {
    TPrphItem::do_dealloc(flag);
    UnregisterPriorityUser();
}

// --- definition and links ------------------------------------------------------------------------

void TIntrItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // An optional field: true selects the external kind, while false leaves the kind as it is. The
    // type read next takes the result as its default, so a type text that is present overrules it.
    if (ReadBoolFieldIfAt(lines, cursor, "GetFather", m_type == TIntrType::intrEXTERNAL)) {
        SetIntType(TIntrType::intrEXTERNAL);
    }
    // The position is remembered before the read moves the cursor on, so that a bad text is
    // reported at its own line.
    const int typeAt = cursor;
    const std::string type = ReadStrField(lines, cursor, "IntrrptType", IntrTypeText(m_type));
    const auto kind = std::find_if(IntrKinds.begin(), IntrKinds.end(),
                                   [&](const TIntrKind& k) { return k.Text == type; });
    if (kind != IntrKinds.end()) {
        SetIntType(static_cast<TIntrType>(kind - IntrKinds.begin()));
    } else {
        // An unknown text leaves the current kind in force.
        ReportBadTextField(lines, typeAt, "IntrrptType", type);
    }
    SetIntRequested(ReadBoolField(lines, cursor, "IntrrptRequested", IntRequested()));
    // This field may be absent, and the present value then stays. The setter also rebuilds the
    // forbidden features, so the type has to be known by now.
    SetIntResetEnabled(ReadBoolFieldIfAt(lines, cursor, "IntrrptResetEnabled", IntResetEnabled()));
    SetIntUsed(ReadBoolField(lines, cursor, "IntrrptUsed", IntUsed()));
    SetIntUsedOnlyOnce(ReadBoolField(lines, cursor, "IntrrptUsedOnlyOnce", IntUsedOnlyOnce()));
}

// The fields go out in the order in which loadItem reads them. GetFather is not written, since the
// type text already says "external".
void TIntrItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteStrField(lines, "IntrrptType", IntrTypeText(m_type));
    WriteBoolField(lines, "IntrrptRequested", IntRequested());
    WriteBoolField(lines, "IntrrptResetEnabled", IntResetEnabled());
    WriteBoolField(lines, "IntrrptUsed", IntUsed());
    WriteBoolField(lines, "IntrrptUsedOnlyOnce", IntUsedOnlyOnce());
}

// The source comes before the priority, in the order saveLinks writes them.
void TIntrItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_source =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "PrphLink", m_source, "a peripheral item");
    m_priority =
        ReadLinkOf<TPrioItem>(*this, lines, cursor, "PrioLink", m_priority, "a priority item");
}

void TIntrItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "PrphLink", m_source);
    writeLink(lines, "PrioLink", m_priority);
}

// --- checks --------------------------------------------------------------------------------------

void TIntrItem::check() {
    // Asks the CPU whether the priority fits the other users of the vector. Outside a silent check
    // the message is reported only if the item's error text does not already hold it, so that a
    // repeated check does not report the same sentence again; a silent check reports it each time.
    if (TCpu* const cpu = Cpu()) {
        std::string message;
        if (!cpu->CheckInterruptPriority(this, getText(), message) &&
            (SilentCheckDepth() > 0 || !hasError() || !ContainsStr(errorText(), message))) {
            ReportError(message);
        }
    }
    TPrphItem::check();
}

// Works in stages and stops at the first that settles the matter: errors of the base, an empty
// value, a text that is no device, sharing, and last the fit to kind and source.
void TIntrItem::checkValue(std::string_view value) {
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    const bool candidate = hasPrphFlag(TPrphFlag::CheckingCandidate);
    // A changed report count means that the base has already found an error, and no second one is
    // added. Otherwise the checks go on if the interrupt is requested, if the definition does not
    // make it read-only, or if a candidate is being tried on a CPU.
    if (ReportCount() != before ||
        !(IntRequested() || !getDefinedReadOnly() || (candidate && cpu != nullptr))) {
        return;
    }
    const std::string vector(value);
    if (vector.empty()) {
        checkEmptyValue();
        return;
    }
    if (cpu == nullptr) {
        return;
    }
    if (!cpu->IsDevice(vector)) {
        // These two texts name no device, yet they are valid results, so they give a status text
        // and not an error.
        if (vector == NoOverflowMode) {
            showStatusText(CounterHoldsMaximum);
        } else if (vector == SharedRtiInterrupt) {
            showStatusText(SharedRtiInterrupt);
        } else {
            ReportError("Unknown interrupt peripheral name: \"" + vector + "\"");
        }
        return;
    }
    // Stands before the test for editable items, so that sharing is also found for an interrupt
    // that merely follows its source.
    if (IntUsedOnlyOnce()) {
        checkUsedOnlyOnce(vector);
    }
    // The text of an item that cannot be edited is derived from its source by followSource, so its
    // fit is tested only while a candidate is being tried.
    if (!isEditable() && !candidate) {
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(vector, features);
    if (!MatchesKind(features)) {
        ReportError("Error in interrupt setting: \"" + vector + "\"");
    }
    if (m_source != nullptr && !m_source->getText().empty()) {
        checkSource(vector);
    }
}

// For an editable item an empty value is an open choice of the user and always an error. Otherwise
// it matters only if the interrupt is requested, and the message names the source when that is a
// known device.
void TIntrItem::checkEmptyValue() {
    if (isEditable()) {
        ReportError("Unassigned interrupt");
        return;
    }
    const TCpu* const cpu = Cpu();
    if (!IntRequested() || cpu == nullptr) {
        return;
    }
    const std::string source = m_source != nullptr ? m_source->getText() : std::string();
    if (m_source != nullptr && cpu->IsDevice(source)) {
        ReportError(SourceMessage(source, "interrupt"));
    } else {
        ReportError("This interrupt is required");
    }
}

// Needs a CPU; checkValue has made sure of it before the call.
void TIntrItem::checkUsedOnlyOnce(std::string_view value) {
    TCpu* const cpu = Cpu();
    bool shared = false;
    if (hasPrphFlag(TPrphFlag::CheckingCandidate) && value != getText()) {
        // Another vector is free only while nobody uses it.
        shared = cpu->PriorityUsers().HasPriorityUsers(value);
    } else {
        // The item's own vector may carry the item's own entry, so here only use by more than one
        // bean counts as sharing.
        shared = IsShared(value);
    }
    if (shared) {
        ReportError("Interrupt is shared.");
    }
}

// Needs a CPU and a source, both tested by checkValue. Each kind uses the same lookup as
// sourceVector where that has one, so a derived vector is judged by the rule that produced it.
void TIntrItem::checkSource(std::string_view value) {
    const TCpu* const cpu = Cpu();
    const std::string source = m_source->getText();
    if (!cpu->IsDevice(source)) {
        ReportError("Unknown interrupt peripheral: \"" + std::string(value) + "\"");
        return;
    }
    switch (m_type) {
    case TIntrType::intrEXTERNAL: {
        if (dynamic_cast<const TPortItem*>(m_source) == nullptr) {
            ReportError("Internal error: external interrupt must be connected to peripheral Pin");
            return;
        }
        // The answer has three forms: empty when the pin has no external interrupt, a text
        // starting with '!' that carries an error message, or the vector itself. The '!' is cut
        // off before the message is shown.
        const std::string vector = GetExternalInterruptVector(*this, source);
        if (vector.empty()) {
            ReportError("Pin \"" + source + "\" does not support any external interrupt");
        } else if (vector.front() == '!') {
            ReportError(std::string_view(vector).substr(1));
        } else if (vector != value) {
            ReportError("Pin \"" + source + "\" does not support selected external interrupt");
        }
        return;
    }
    case TIntrType::intrCAPTURE:
        if (CooperatingInterrupt(*cpu, source) != value) {
            ReportError("Capture pin \"" + source + "\" does not support selected interrupt");
        }
        return;
    case TIntrType::intrCFPI: {
        if (CooperatingInterrupt(*cpu, source) == value) {
            return;
        }
        // A timer gets its message from the program's table, any other source the general
        // sentence.
        TDeviceFeatureSet features;
        cpu->GetDeviceFeatures(source, features);
        ReportError(features.Contains(FeatTIMER)
                        ? FormatProgramMessage(TimerWithoutInterruptMessage, {source})
                        : SourceMessage(source, "selected interrupt"));
        return;
    }
    case TIntrType::intrANY: {
        // An interrupt pin is accepted by the interrupt it feeds; for other cases the value has to
        // be among the interrupts that cooperate with the source.
        if (IsInterruptPin(*cpu, source) && FeedInterrupt(*cpu, source) == value) {
            return;
        }
        if (!ListHolds(ListOrEmpty(cpu->GetDeviceCooperatives(source, Features("INTERRUPT"),
                                                              Features("ISPIN"))),
                       value)) {
            ReportError(SourceMessage(source, "selected interrupt"));
        }
        return;
    }
    case TIntrType::intrNORMAL:
    case TIntrType::intrCOMPARE:
    case TIntrType::intrFREERUN:
    case TIntrType::intrCOUNTER:
    case TIntrType::intrSERIAL_RXD:
    case TIntrType::intrSERIAL_TXD:
    case TIntrType::intrSERIAL_SPEC:
    case TIntrType::intrCAN_RXD:
    case TIntrType::intrCAN_TXD:
    case TIntrType::intrCAN_SPEC: {
        // The feature sets of the kind do the selection: with "can_txd" only vectors having both
        // INTERRUPT and TXD are offered. The message tells a source without any fitting vector
        // from one that merely lacks the chosen one.
        const std::vector<std::string> vectors = ListOrEmpty(
            cpu->GetDeviceCooperatives(source, RequiredFeatures(), ForbiddenFeatures()));
        if (!ListHolds(vectors, value)) {
            ReportError(
                SourceMessage(source, vectors.empty() ? "any interrupt" : "selected interrupt"));
        }
        return;
    }
    }
}

// --- following the source ------------------------------------------------------------------------

void TIntrItem::itemChanged(TInspItem* item) {
    // A null item stands for a general change, so both the source and the registration are gone
    // through again. The source is followed first, because the registration uses the text that
    // this may have replaced.
    TPrphItem::itemChanged(item);
    if (m_source != nullptr && (item == nullptr || item == m_source)) {
        followSource();
    }
    if (item == nullptr) {
        if (isEnabled()) {
            RegisterPriorityUser();
        } else {
            UnregisterPriorityUser();
        }
    } else if (item == m_priority && m_priority != nullptr && isEnabled()) {
        // Registering again hands the priority item's new level to the CPU's table.
        RegisterPriorityUser();
    }
}

// Called only with a source set. An editable item keeps its own text unless an automatic selection
// is due; any other takes the vector of the source, and is cleared when there is no CPU or the
// source is empty.
void TIntrItem::followSource() {
    if (isEditable()) {
        if (isAutoSetNeeded()) {
            RunAutoSelect();
        }
        return;
    }
    const std::string source = m_source->getText();
    if (Cpu() == nullptr || source.empty()) {
        setText("");
        return;
    }
    std::string next = sourceVector(source);
    // Only a counter kind has a second way: when the device itself yields no vector, its members
    // are searched.
    if (m_type == TIntrType::intrCOUNTER && next.empty()) {
        next = counterVector(source);
    }
    setText(next);
    if (next == NoOverflowMode) {
        showStatusText(CounterHoldsMaximum);
    }
}

// Needs a CPU and a source. The error form with '!' becomes an empty text here, because
// checkSource is the place that reports its message.
std::string TIntrItem::sourceVector(std::string_view source) {
    const TCpu* const cpu = Cpu();
    if (m_type == TIntrType::intrEXTERNAL && dynamic_cast<const TPortItem*>(m_source) != nullptr) {
        std::string vector = GetExternalInterruptVector(*this, source);
        return vector.starts_with('!') ? std::string() : vector;
    }
    if (m_type == TIntrType::intrCAPTURE || m_type == TIntrType::intrCFPI) {
        return CooperatingInterrupt(*cpu, source);
    }
    // A vector has to be both a candidate of this item and a partner of the source. With
    // candidates A and B and partners B and C the result is B; with partners A and B the present
    // text stays; with partner C alone the result is empty.
    const std::vector<std::string> candidates = getItemsCached(false).values;
    std::vector<std::string> vectors;
    for (const std::string& vector :
         ListOrEmpty(cpu->GetDeviceCooperatives(source, RequiredFeatures(), ForbiddenFeatures()))) {
        if (ListHolds(candidates, vector)) {
            vectors.push_back(vector);
        }
    }
    if (vectors.size() == 1) {
        return vectors.front();
    }
    // Several vectors fit: the one chosen before stays.
    return vectors.empty() ? std::string() : getText();
}

// Tries the device's free-running part first and then a timer that resets the counter. For each
// kind only the first member is asked, and a member without an interrupt passes the search on to
// the next kind. If neither helps, a device with the NOOVERFLOW feature gives the placeholder text
// instead of a vector.
std::string TIntrItem::counterVector(std::string_view source) const {
    const TCpu* const cpu = Cpu();
    for (const std::string_view kind :
         {std::string_view("T_FREE"), std::string_view("TIMER COM_RESET")}) {
        const std::vector<std::string> members =
            ListOrEmpty(cpu->GetDeviceMembers(source, Features(kind), nullptr, {}));
        if (members.empty()) {
            continue;
        }
        std::string vector;
        cpu->GetDeviceCooperative(members.front(), Features("INTERRUPT"), vector,
                                  Features("ISPIN"));
        if (!vector.empty()) {
            return vector;
        }
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(source, features);
    if (!features.Contains(FeatureBit("NOOVERFLOW"))) {
        return {};
    }
    // A counter chosen for one width stops at its maximum only when the device has that width.
    if (const auto* const counter = dynamic_cast<const ICounterSource*>(m_source)) {
        // A width of -1 means that any width will do, so it passes; a width of 0 or more must be
        // among the device's features.
        const int width = counter->CounterWidthFeature();
        if (width >= 0 && !features.Contains(width)) {
            return {};
        }
    }
    return std::string(NoOverflowMode);
}

// --- symbols -------------------------------------------------------------------------------------

void TIntrItem::makeDefines() {
    // Without a real vector no symbols are made at all, not even those of the base, which is why
    // the test stands before the call.
    TCpu* const cpu = Cpu();
    const std::string vector = getText();
    if (vector.empty() || vector == SharedRtiInterrupt || vector == NoOverflowMode ||
        cpu == nullptr) {
        return;
    }
    TPrphItem::makeDefines();
    const std::string& y = symbol();
    defineSymbol(y + "Name", vector);
    cpu->DefineDeviceFeatureSymbol(y + "Enbl", vector, FeatClassBit36);
    cpu->DefineDeviceFeatureSymbol(y + "Req", vector, FeatClassBit37);
    cpu->DefineDeviceFeatureSymbol(y + "Prior", vector, FeatClassBit39);
    cpu->DefineDeviceFeatureSymbol(y + "Edge", vector, FeatClassBit38);
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(vector, features);
    const auto yesNo = [&](std::string_view keyword) {
        return features.Contains(FeatureBit(keyword)) ? "yes" : "no";
    };
    defineSymbol(y + "_NMI", yesNo("NMI"));
    defineSymbol(y + "_SWint", yesNo("SWINT"));
    defineSymbol(y + "_RESET", yesNo("RESETINT"));
    // Reads the table as it is at this moment, so the other beans' interrupts must have been
    // registered before the symbols are made.
    defineSymbol(y + "Shared", IsShared(vector) ? "yes" : "no");
}

// --- TIntrSrcPrphItem ----------------------------------------------------------------------------

TIntrSrcPrphItem::TIntrSrcPrphItem(TInspList* owner) : TPrphItem(owner) {
    TIntrSrcPrphItem::init();
}

std::string_view TIntrSrcPrphItem::className() const {
    return "TIntrSrcPrphItem";
}

void TIntrSrcPrphItem::init() {
    TPrphItem::init();
    ForbiddenFeatures() = Features("REGISTER");
}

// Narrows the base's list to devices that have a cooperating interrupt or are interrupt pins
// themselves. Without a CPU nothing can be asked and the list stays whole.
TPopupValues TIntrSrcPrphItem::true_getItems(bool withStates) const {
    TPopupValues list = TPrphItem::true_getItems(withStates);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return list;
    }
    // Runs from the end, because erasing moves the later entries down: after removing index 2 of
    // 5, the entries that shift are 3 and 4, which have already been looked at. The name refers
    // into the list and must not be used after the erase.
    for (std::size_t i = list.values.size(); i-- > 0;) {
        const std::string& device = list.values[i];
        std::string vector;
        cpu->GetDeviceCooperative(device, Features("INTERRUPT"), vector, Features("ISPIN"));
        if (!vector.empty() || IsInterruptPin(*cpu, device)) {
            continue;
        }
        list.values.erase(list.values.begin() + static_cast<std::ptrdiff_t>(i));
        // The icon list may be shorter than the value list or empty, so the matching icon is
        // removed only if there is one.
        if (i < list.icons.size()) {
            list.icons.erase(list.icons.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return list;
}

void TIntrSrcPrphItem::checkValue(std::string_view value) {
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    // A missing interrupt link is reported even if the base has already found an error, as nothing
    // below can be judged without it.
    if (m_interrupt == nullptr) {
        ReportError("Unassigned interrupt");
        return;
    }
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || ReportCount() != before ||
        !(!getDefinedReadOnly() || hasPrphFlag(TPrphFlag::CheckingCandidate))) {
        return;
    }
    const std::string device(value);
    if (!cpu->IsDevice(device)) {
        ReportError("Unknown peripheral name: \"" + device + "\"");
        return;
    }
    const std::string vector = m_interrupt->getText();
    const std::vector<std::string> vectors =
        ListOrEmpty(cpu->GetDeviceCooperatives(device, Features("INTERRUPT"), Features("ISPIN")));
    // Once the linked item holds a real vector, the peripheral has to serve exactly that one, as a
    // partner or as the pin feeding it. While it holds none, being able to raise some interrupt is
    // enough.
    if (cpu->IsDevice(vector)) {
        if (!ListHolds(vectors, vector) &&
            !(IsInterruptPin(*cpu, device) && FeedInterrupt(*cpu, device) == vector)) {
            ReportError("Peripheral cannot be used with the selected interrupt vector");
        }
    } else if (vectors.empty() && !IsInterruptPin(*cpu, device)) {
        ReportError("peripheral does not support interrupt");
    }
}

void TIntrSrcPrphItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    if ((item == nullptr || (item == m_interrupt && m_interrupt != nullptr)) && isAutoSetNeeded()) {
        RunAutoSelect();
    }
}

// Returns the counter that must be taken as a whole when this device is allocated, or an empty
// text when the device can be taken by itself. That is the case unless it is a timer channel on a
// counter with the RELOAD feature.
std::string TIntrSrcPrphItem::reloadCounter() const {
    const TCpu* const cpu = Cpu();
    const std::string device = getText();
    if (cpu == nullptr) {
        return {};
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    // A timer channel that is not a capture.
    if (features * TDeviceFeatureSet{FeatTIMER, FeatT_CAP} != TDeviceFeatureSet{FeatTIMER}) {
        return {};
    }
    std::string counter;
    cpu->GetDeviceFather(device, TDeviceFeatureSet{FeatTCOUNTER}, counter);
    if (counter.empty()) {
        return {};
    }
    TDeviceFeatureSet counterFeatures;
    cpu->GetDeviceFeatures(counter, counterFeatures);
    return counterFeatures.Contains(FeatureBit("RELOAD")) ? counter : std::string();
}

// Takes the reload counter in place of the channel. Its name is kept only after the CPU has
// granted the use, so m_heldCounter is non-empty just while this item holds a counter.
void TIntrSrcPrphItem::allocInCpu() {
    TCpu* const cpu = Cpu();
    const std::string counter = reloadCounter();
    if (cpu == nullptr || counter.empty()) {
        TPrphItem::allocInCpu();
        return;
    }
    SetAllocated(true);
    try {
        cpu->ResourceUse(counter, Bean());
    } catch (...) {
        // A refused use holds nothing: a later release must not give back another bean's
        // device.
        SetAllocated(false);
        throw;
    }
    m_heldCounter = counter;
}

// Releases the counter remembered at allocation and does not work it out again, since the item's
// text may name another device by now.
void TIntrSrcPrphItem::deallocInCpu() {
    if (m_heldCounter.empty()) {
        TPrphItem::deallocInCpu();
        return;
    }
    SetAllocated(false);
    const std::string counter = std::move(m_heldCounter);
    // A moved-from string has no specified content, so it is emptied explicitly; the test at the
    // top relies on that. It happens before the release, so that a second call cannot give the
    // counter back again.
    m_heldCounter.clear();
    if (TCpu* const cpu = Cpu()) {
        cpu->ResourceRelease(counter);
    }
}

void TIntrSrcPrphItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_interrupt =
        ReadLinkOf<TIntrItem>(*this, lines, cursor, "IntrLink", m_interrupt, "an interrupt item");
}

void TIntrSrcPrphItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "IntrLink", m_interrupt);
}

} // namespace ds
