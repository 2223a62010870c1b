/*
 * Judges whether a serial channel, its pins and its line settings fit together according to the
 * CPU's device database, and turns the choice into template symbols. In both channel items the
 * common base checks first and records in a flag whether the channel could be judged; the derived
 * check reads that flag before it adds its own tests. A change of a linked pin or setting arrives
 * through itemChanged, which repeats the check. The handshake pin item stands beside them: it
 * links to a channel item and connects to it only while hardware handshake is asked for. Loading
 * and saving run base class first and in the same order.
 */
#include "hwitems/seri_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"

#include "items/bool_date_items.h"
#include "items/item_links.h"

#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ds {

namespace {

// The features named by blank-separated keywords.
TDeviceFeatureSet SetOf(std::string_view keywords) {
    // Text that does not parse gives the empty set and no error, so a misspelt keyword shows up
    // only as a filter that lacks its features.
    return ParseFeatureKeywords(keywords).value_or(TDeviceFeatureSet{});
}

// The pin feature of an RTS line that the channel drives in hardware; it has no keyword.
constexpr int FeatureRtsPin = 154;

// The register prefixes of a channel's symbols with the feature whose register each names.
struct TRegisterSymbol {
    std::string_view Suffix;
    int Feature;
};
// The suffix is appended to the item's symbol: with the symbol "Com" the fifth row yields
// "ComBaud". The array size must grow with the rows, since a size larger than the list leaves rows
// with an empty suffix and feature 0.
constexpr std::array<TRegisterSymbol, 7> SerialRegisterSymbols = {{
    {"BufferIn", FeatBufferInRegister},
    {"BufferOut", FeatBufferOutRegister},
    {"Control", FeatControlRegister},
    {"Mode", FeatModeRegister},
    {"Baud", FeatBaudRegister},
    {"Frac", FeatBaudFraction},
    {"Spec", FeatODE},
}};

// A divisor entry of the device; def without a CPU, a device or the entry. An entry of 0 (or one
// that no timing value can be divided by) counts as 1.
int DeviceDivisor(const TCpu* cpu, std::string_view device, std::string_view entry, int def) {
    if (cpu == nullptr || !cpu->IsDevice(device)) {
        return def;
    }
    const std::int64_t value = cpu->GetDeviceSpecialIntDef(device, entry, def);
    if (value == 0) {
        return 1;
    }
    // The entry is 64 bits wide, so the range is tested before the cast. With a 32-bit int an
    // entry of 3000000000 gives def instead of a wrapped number; a negative entry that fits is
    // passed on as it is.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return def;
    }
    return static_cast<int>(value);
}

// The item's selected index; -1 for no item or no selection.
int IndexOrNone(const TEnumItem* item) {
    return item != nullptr ? item->index() : -1;
}

} // namespace

// --- TSeriItem -----------------------------------------------------------------------------------

TSeriItem::~TSeriItem() = default;

std::string_view TSeriItem::className() const {
    return "TSeriItem";
}

// The base part comes first and "Slave" after it, as saveItem writes them; a new field has to take
// the same place in both.
void TSeriItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    m_slave = ReadBoolField(lines, cursor, "Slave", m_slave);
}

void TSeriItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteBoolField(lines, "Slave", m_slave);
}

// The five links are read in the order in which saveLinks writes them, each as the item type its
// field holds.
void TSeriItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_inputPin =
        ReadLinkOf<TPortItem>(*this, lines, cursor, "InputPinLink", m_inputPin, "a pin item");
    m_outputPin =
        ReadLinkOf<TPortItem>(*this, lines, cursor, "OutputPinLink", m_outputPin, "a pin item");
    m_wordWidth = ReadLinkOf<TWordWdthItem>(*this, lines, cursor, "WordWdthLink", m_wordWidth,
                                            "a word width item");
    m_stopBits = ReadLinkOf<TStopBitsItem>(*this, lines, cursor, "StopBitsLink", m_stopBits,
                                           "a stop bits item");
    m_parity = ReadLinkOf<TPariItem>(*this, lines, cursor, "ParityLink", m_parity, "a parity item");
}

void TSeriItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "InputPinLink", m_inputPin);
    writeLink(lines, "OutputPinLink", m_outputPin);
    writeLink(lines, "WordWdthLink", m_wordWidth);
    writeLink(lines, "StopBitsLink", m_stopBits);
    writeLink(lines, "ParityLink", m_parity);
}

// Without a CPU only the base class's symbols are defined, because the channel's name and
// registers come from the device database.
void TSeriItem::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    const std::string device = getText();
    const std::string name = cpu->GetDeviceDefaultName(device);
    // Templates were written against both spellings.
    defineSymbol(s + "Chanel", name);
    defineSymbol(s + "Channel", name);
    for (const TRegisterSymbol& each : SerialRegisterSymbols) {
        cpu->DefineDeviceFeatureSymbol(s + std::string(each.Suffix), device, each.Feature);
    }
}

// A null item counts as a change without a particular source and leads to a recheck, as do the two
// pins, whose texts checkValue reads. Word width, stop bits, parity and the clock pin are left to
// the derived classes.
void TSeriItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    if (item == nullptr || item == m_inputPin || item == m_outputPin) {
        checkIt_Ex();
    }
}

// The role decides which pin list is the input and which the output in the synchronous item, so a
// pin that fitted before may not fit after the switch. There is no test for an unchanged value:
// changed() is called either way.
void TSeriItem::SetSlave(bool on) {
    m_slave = on;
    changed();
}

TInspItem* TSeriItem::ParityItem() const {
    return m_parity;
}

TInspItem* TSeriItem::WordWidthItem() const {
    return m_wordWidth;
}

// An unknown device and a missing CPU both end in an empty list, so the pin list methods built on
// this need no tests of their own.
std::vector<std::string> TSeriItem::RelatedDevices(std::string_view device,
                                                   std::string_view keywords) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || !cpu->IsDevice(device)) {
        return {};
    }
    return ListOrEmpty(cpu->GetRelatedDevices(device, SetOf(keywords), TDeviceFeatureSet{}));
}

std::vector<std::string> TSeriItem::getInputPins(std::string_view device) const {
    return RelatedDevices(device, "ISPIN RXD");
}

std::vector<std::string> TSeriItem::getOutputPins(std::string_view device) const {
    return RelatedDevices(device, "ISPIN TXD");
}

// Runs the peripheral check, then the channel's kind, then the two data pins. The derived classes
// call this first and go on only when ChannelJudged() is true afterwards.
void TSeriItem::checkValue(std::string_view value) {
    // Cleared before anything can return, or the derived checks would go by the answer for an
    // earlier value.
    m_judged = false;
    // The base check returns nothing; a count that has grown across the call is the sign that it
    // reported an error.
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    // An item that is read-only by definition is normally not judged, but while candidates are
    // being tried it has to be, or unsuitable channels would pass.
    const bool candidate = hasPrphFlag(TPrphFlag::CheckingCandidate) && cpu != nullptr;
    if (ReportCount() != before || value.empty() || cpu == nullptr ||
        (getDefinedReadOnly() && !candidate)) {
        return;
    }
    if (!cpu->IsDevice(value)) {
        ReportError("Unknown serial channel name: " + QuotedText(value));
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    // A channel of the wrong kind is reported without returning, so the pins are still judged and
    // may add reports of their own.
    if (!MatchesKind(features)) {
        ReportError("Error in serial channel setting: " + QuotedText(value));
    }
    // Pins the user cannot change follow the channel and are not judged here.
    if (m_inputPin != nullptr && m_inputPin->isEditable() && cpu->IsDevice(m_inputPin->getText()) &&
        !ListHolds(getInputPins(value), m_inputPin->getText())) {
        ReportError("Serial channel cannot receive from pin " + QuotedText(m_inputPin->getText()));
    }
    if (m_outputPin != nullptr && m_outputPin->isEditable() &&
        cpu->IsDevice(m_outputPin->getText()) &&
        !ListHolds(getOutputPins(value), m_outputPin->getText())) {
        ReportError("Serial channel cannot transmit into pin " +
                    QuotedText(m_outputPin->getText()));
    }
    // Reached even when the kind or a pin was reported above: the flag says that the tests were
    // made, not that they were passed.
    m_judged = true;
}

// --- TASerItem -----------------------------------------------------------------------------------

TASerItem::TASerItem(TInspList* owner) : TSeriItem(owner) {
    // Virtual calls in a constructor do not reach further derived classes, so each concrete class
    // runs its own init here; the qualified name makes that plain.
    TASerItem::init();
}

std::string_view TASerItem::className() const {
    return "TASerItem";
}

// The assignments replace both sets as a whole, so they have to follow the base init.
void TASerItem::init() {
    TSeriItem::init();
    RequiredFeatures() = SetOf("SERIAL ASYNCHRO VIS");
    ForbiddenFeatures() = SetOf("INTERRUPT ISPIN");
}

void TASerItem::itemChanged(TInspItem* item) {
    TSeriItem::itemChanged(item);
    // The null test matters: a null item would equal a setting that is not linked, and the check
    // that the base class has just made for null would run a second time.
    if (item != nullptr && (item == WordWidth() || item == StopBits() || item == Parity())) {
        checkIt_Ex();
    }
}

int TASerItem::getDivisorValue() const {
    return DeviceDivisor(Cpu(), getText(), "SerialAsynchronousModeDivisor", 16);
}

void TASerItem::checkValue(std::string_view value) {
    TSeriItem::checkValue(value);
    if (!ChannelJudged()) {
        return;
    }
    TDeviceFeatureSet features;
    // The CPU needs no null test here, because ChannelJudged() is true only after the base check
    // has found one.
    Cpu()->GetDeviceFeatures(value, features);
    CheckSettings(features);
}

void TASerItem::CheckSettings(const TDeviceFeatureSet& features) {
    const std::string prefix = "The serial channel does not support ";
    // A missing parity item and one without a selection both count as index 0, which takes the
    // plain width test below.
    const int parity = std::max(IndexOrNone(Parity()), 0);
    if (const int width = IndexOrNone(WordWidth()); width >= 0) {
        const std::string widthText = WordWidth()->getText();
        // Parity indexes 1 to 4 are judged together with the width; the others need just the width
        // itself. For example, parity 7 with width index 5 passes on a channel that lacks this
        // width but has "AMASTER", while parity 7 with width index 4 is reported if the channel
        // lacks that width.
        if (parity >= 1 && parity <= 4) {
            if (!WidthSupportsParity(width, parity, features)) {
                ReportError(prefix + widthText + " word width with parity");
            }
        } else if (!ChannelHasWidth(width, features) &&
                   !(parity == 7 && width == 5 && HasFeature(features, "AMASTER"))) {
            // Address-mark wake-up uses the ninth bit for the mark, so the channel may lack a
            // 9-bit data width.
            ReportError(prefix + widthText + " word width");
        }
    }
    // The position is the selected index: 0 asks for "STOP1", 1 for "STOP1_5" and 2 for "STOP2".
    // An index past the end is reported as unsupported, and the size test must stay first so that
    // the array is not read out of range. With no selection nothing is judged.
    static constexpr std::array<std::string_view, 3> StopFeatures = {"STOP1", "STOP1_5", "STOP2"};
    if (const int stop = IndexOrNone(StopBits()); stop >= 0) {
        if (stop >= static_cast<int>(StopFeatures.size()) ||
            !HasFeature(features, StopFeatures[static_cast<std::size_t>(stop)])) {
            ReportError(prefix + StopBits()->getText() + " stop bit");
        }
    }
    if (Parity() != nullptr && !ChannelSupportsParity(parity, features)) {
        ReportError(prefix + Parity()->getText() + " parity");
    }
}

// The channel comes last because its check reads the parity and the width, which should be settled
// by then. Stop bits are not chosen here. A missing item answers 0, so answers of 0, 2 and 1 give
// 2.
int TASerItem::autoSelectValue(const std::vector<std::string>* preferred, bool strict) {
    const int parity = Parity() != nullptr ? Parity()->autoconnect(0, 0, 0, 0) : 0;
    const int width = WordWidth() != nullptr ? WordWidth()->autoconnect(0, 0, 0, 0) : 0;
    const int channel = TSeriItem::autoSelectValue(preferred, strict);
    return std::max({parity, width, channel});
}

// --- TSSerItem -----------------------------------------------------------------------------------

TSSerItem::TSSerItem(TInspList* owner) : TSeriItem(owner) {
    TSSerItem::init();
}

std::string_view TSSerItem::className() const {
    return "TSSerItem";
}

// Only the forbidden features are set directly; the required ones come from
// SetAsynchronousClocked, which also makes "SCLK" the starting choice.
void TSSerItem::init() {
    TSeriItem::init();
    ForbiddenFeatures() = SetOf("INTERRUPT ISPIN");
    SetAsynchronousClocked(false);
}

bool TSSerItem::AsynchronousClocked() const {
    return HasFeature(RequiredFeatures(), "CLOCKED_A");
}

// Replaces the whole required set, so a feature added to it elsewhere is lost. Candidates gathered
// under the old requirement may no longer fit and are dropped.
void TSSerItem::SetAsynchronousClocked(bool on) {
    RequiredFeatures() = SetOf(on ? "SERIAL CLOCKED_A VIS" : "SERIAL SCLK VIS");
    DropCandidates();
}

void TSSerItem::loadItem(const TLines& lines, int& cursor) {
    TSeriItem::loadItem(lines, cursor);
    // Goes through the setter because the flag has no field of its own: the required features and
    // the candidates must follow the loaded value.
    SetAsynchronousClocked(ReadBoolField(lines, cursor, "AsynchroClocked", AsynchronousClocked()));
}

void TSSerItem::saveItem(TLines& lines) const {
    TSeriItem::saveItem(lines);
    WriteBoolField(lines, "AsynchroClocked", AsynchronousClocked());
}

void TSSerItem::loadLinks(const TLines& lines, int& cursor) {
    TSeriItem::loadLinks(lines, cursor);
    m_clockPin =
        ReadLinkOf<TPortItem>(*this, lines, cursor, "ClockPinLink", m_clockPin, "a pin item");
    m_msbFirst =
        ReadLinkOf<TBoolItem>(*this, lines, cursor, "MSBfirstLink", m_msbFirst, "a boolean item");
}

void TSSerItem::saveLinks(TLines& lines) const {
    TSeriItem::saveLinks(lines);
    writeLink(lines, "ClockPinLink", m_clockPin);
    writeLink(lines, "MSBfirstLink", m_msbFirst);
}

void TSSerItem::itemChanged(TInspItem* item) {
    TSeriItem::itemChanged(item);
    // As with the settings of the asynchronous item, the null test keeps a null item from matching
    // a clock pin that is not linked.
    if (item != nullptr && item == m_clockPin) {
        checkIt_Ex();
    }
}

int TSSerItem::getDivisorValue() const {
    return DeviceDivisor(Cpu(), getText(), "SerialSynchronousModeDivisor", 1);
}

// Both kinds of pin are looked up whichever one is wanted, because a channel with only one of them
// is not treated as having the two roles.
std::vector<std::string> TSSerItem::RolePins(std::string_view device, bool input) const {
    const std::vector<std::string> mosi = RelatedDevices(device, "ISPIN MOSI");
    const std::vector<std::string> miso = RelatedDevices(device, "ISPIN MISO");
    if (mosi.empty() || miso.empty()) {
        return {};
    }
    // A slave listens on the master's output.
    return input == Slave() ? mosi : miso;
}

// The base checkValue calls this virtual method too, so its pin tests follow the slave role
// without knowing of it. With no role pins the "RXD" list is used.
std::vector<std::string> TSSerItem::getInputPins(std::string_view device) const {
    std::vector<std::string> pins = RolePins(device, true);
    return pins.empty() ? TSeriItem::getInputPins(device) : pins;
}

std::vector<std::string> TSSerItem::getOutputPins(std::string_view device) const {
    std::vector<std::string> pins = RolePins(device, false);
    return pins.empty() ? TSeriItem::getOutputPins(device) : pins;
}

std::vector<std::string> TSSerItem::GetClockPins(std::string_view device) const {
    return RelatedDevices(device, "ISPIN SCLK");
}

void TSSerItem::checkValue(std::string_view value) {
    TSeriItem::checkValue(value);
    if (!ChannelJudged()) {
        return;
    }
    TCpu* const cpu = Cpu();
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    CheckBitOrder(features);
    // Unlike the data pins in the base check, the clock pin is judged whether or not the user can
    // edit it. A text that names no device is passed over.
    if (m_clockPin != nullptr && cpu->IsDevice(m_clockPin->getText()) &&
        !ListHolds(GetClockPins(value), m_clockPin->getText())) {
        ReportError("Selected serial channel does not support " +
                    QuotedText(m_clockPin->getText()) + " as clock pin");
    }
}

// Reports on the channel item and, where the user can act on it, marks the bit order item as well.
// Without a linked bit order item there is nothing to judge.
void TSSerItem::CheckBitOrder(const TDeviceFeatureSet& features) {
    if (m_msbFirst == nullptr) {
        return;
    }
    const bool msb = m_msbFirst->getValue();
    if (HasFeature(features, msb ? "MSB" : "LSB")) {
        return;
    }
    const std::string message = msb ? "The serial channel does not support MSB bit as the first"
                                    : "The serial channel does not support LSB bit as the first";
    ReportError(message);
    // The bit order's own row shows why; not while a candidate is judged in silence.
    if (m_msbFirst->isEditable() && SilentCheckDepth() == 0) {
        m_msbFirst->setError(message);
    }
}

// The bit order is settled before the base class chooses, since CheckBitOrder judges a channel by
// the order set at that moment.
int TSSerItem::autoSelectValue(const std::vector<std::string>* preferred, bool strict) {
    if (const TCpu* const cpu = Cpu(); m_msbFirst != nullptr && cpu != nullptr) {
        const std::string_view order = m_msbFirst->getValue() ? "MSB" : "LSB";
        const std::vector<std::string> candidates = getItems().values;
        // One candidate with the wanted order is enough to keep it. An empty candidate list counts
        // as no support, so the order is turned then too.
        const bool supported =
            std::any_of(candidates.rbegin(), candidates.rend(), [&](const std::string& name) {
                TDeviceFeatureSet features;
                cpu->GetDeviceFeatures(name, features);
                return HasFeature(features, order);
            });
        if (!supported) {
            m_msbFirst->setValue(!m_msbFirst->getValue());
        }
    }
    return TSeriItem::autoSelectValue(preferred, strict);
}

// --- THandShakItem -------------------------------------------------------------------------------

std::string_view THandShakItem::className() const {
    return "THandShakItem";
}

void THandShakItem::loadItem(const TLines& lines, int& cursor) {
    TPortItem::loadItem(lines, cursor);
    m_rts = ReadBoolField(lines, cursor, "RTS_elseCTS", m_rts);
}

void THandShakItem::saveItem(TLines& lines) const {
    TPortItem::saveItem(lines);
    WriteBoolField(lines, "RTS_elseCTS", m_rts);
}

void THandShakItem::loadLinks(const TLines& lines, int& cursor) {
    TPortItem::loadLinks(lines, cursor);
    m_channel =
        ReadLinkOf<TSeriItem>(*this, lines, cursor, "ChnlLink", m_channel, "a serial channel item");
    m_hardware =
        ReadLinkOf<TBoolItem>(*this, lines, cursor, "HardLink", m_hardware, "a boolean item");
    // Waits until both links are read, because the connection depends on the switch as well as on
    // the channel.
    UpdateConnectTo();
}

void THandShakItem::saveLinks(TLines& lines) const {
    TPortItem::saveLinks(lines);
    writeLink(lines, "ChnlLink", m_channel);
    writeLink(lines, "HardLink", m_hardware);
}

void THandShakItem::SetChannel(TSeriItem* item) {
    m_channel = item;
    UpdateConnectTo();
}

void THandShakItem::SetHardwareSupport(TBoolItem* item) {
    m_hardware = item;
    UpdateConnectTo();
}

void THandShakItem::SetRTS(bool on) {
    m_rts = on;
    UpdateConnectTo();
}

bool THandShakItem::HardwareAsked() const {
    return m_hardware != nullptr && m_hardware->getValue();
}

// Has to run after any change of the channel link or the switch; a null target releases the pin
// from the channel.
void THandShakItem::UpdateConnectTo() {
    SetConnectTo(HardwareAsked() ? m_channel : nullptr);
}

// The line's direction picks the feature, so the same pin may serve as CTS and fail as RTS.
bool THandShakItem::HasHandshakeFeature(const TDeviceFeatureSet& features) const {
    return m_rts ? features.Contains(FeatureRtsPin) : HasFeature(features, "CTS");
}

// When the pin has no interrupt the caller's feature set is left untouched, so it is worth reading
// only after true.
bool THandShakItem::InterruptFeatures(const TCpu& cpu, std::string_view pin,
                                      TDeviceFeatureSet& features) const {
    std::string interrupt;
    cpu.GetDeviceFather(pin, SetOf("INTERRUPT"), interrupt);
    if (interrupt.empty()) {
        return false;
    }
    cpu.GetDeviceFeatures(interrupt, features);
    return true;
}

void THandShakItem::itemChanged(TInspItem* item) {
    // The connection is renewed before the base class handles the change and before the recheck,
    // so both work with the new state.
    if (item != nullptr && item == m_hardware) {
        UpdateConnectTo();
    }
    TPortItem::itemChanged(item);
    if (item != nullptr && (item == m_hardware || item == m_channel)) {
        checkIt_Ex();
    }
}

// Two separate tests follow the pin check. With a channel and hardware handshake asked for, the
// handshake feature alone decides; otherwise a CTS pin is judged by what its interrupt can do.
void THandShakItem::checkValue(std::string_view value) {
    TPortItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || !cpu->IsDevice(value)) {
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    if (m_channel != nullptr && HardwareAsked()) {
        if (HasHandshakeFeature(features)) {
            return;
        }
        // This message says more than the pin check's, so it takes the row's place.
        if (HasCheckError() && SilentCheckDepth() == 0) {
            setErrorText(NoHardwareHandshake);
        }
        // Called during silent checks too, where the row's text is left alone, so that an
        // unsuitable candidate is still reported.
        ReportError(NoHardwareHandshake);
        return;
    }
    TDeviceFeatureSet interrupt;
    // An RTS line is an output and needs no interrupt. For CTS either "FALL" or "LEVELL" is
    // enough, and a pin without an interrupt is not reported here.
    if (!m_rts && InterruptFeatures(*cpu, value, interrupt) && !HasFeature(interrupt, "FALL") &&
        !HasFeature(interrupt, "LEVELL")) {
        ReportError(NoFallingInterrupt);
    }
}

void THandShakItem::makeDefines() {
    TPortItem::makeDefines();
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(getText(), features);
    // Goes by what the pin can do, not by the switch: "Hardware" is "yes" for a capable pin even
    // when hardware handshake is not asked for, and "Edge" is then left undefined.
    if (HasHandshakeFeature(features)) {
        defineSymbol(s + "Hardware", "yes");
        return;
    }
    defineSymbol(s + "Hardware", "no");
    TDeviceFeatureSet interrupt;
    // "low" is the answer for whatever is not a "FALL" interrupt, a pin without an interrupt
    // included.
    const bool falling =
        InterruptFeatures(*cpu, getText(), interrupt) && HasFeature(interrupt, "FALL");
    defineSymbol(s + "Edge", falling ? "falling" : "low");
}

} // namespace ds
