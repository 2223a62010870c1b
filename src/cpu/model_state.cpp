#include "cpu/model_state.h"

#include "cpu/cpu_model_core.h"
#include "cpu/i_model_variant_select.h"
#include "foundation/abstract_storage.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace ds {

IModelVariantSelect::~IModelVariantSelect() = default;

namespace {

// Reads the block's lines one by one; running past the end is a parse failure, never a read
// beyond the text.
class TStateReader {
public:
    TStateReader(const std::vector<std::string>& lines, int& cursor)
        : m_lines(lines), m_cursor(cursor) {}
    [[nodiscard]] std::optional<std::string> Next() {
        if (m_cursor < 0 || static_cast<std::size_t>(m_cursor) >= m_lines.size()) {
            return std::nullopt;
        }
        return m_lines[static_cast<std::size_t>(m_cursor++)];
    }
    void Back() { --m_cursor; }
    [[nodiscard]] bool AtHeader() const {
        return m_cursor >= 0 && static_cast<std::size_t>(m_cursor) < m_lines.size() &&
               IsHeaderLine(m_lines[static_cast<std::size_t>(m_cursor)]);
    }
    [[nodiscard]] static bool IsHeaderLine(std::string_view line) {
        return line.size() >= 2 && line.front() == '[' && line.back() == ']';
    }

private:
    const std::vector<std::string>& m_lines;
    int& m_cursor;
};

bool ChooseVariant(TCpuModelCore& core, IModelVariantSelect& variants, std::string saved) {
    const std::string& current = core.Data().CurrentVariant;
    if (saved.empty()) {
        saved = current;
    }
    const auto list = variants.GetVariantList();
    // Without a list the saved name is offered as it is; the model decides.
    if (list && !list->empty() && !ListHolds(*list, saved)) {
        const std::string missing = saved;
        saved = ListHolds(*list, current) ? current : list->front();
        const bool selected = variants.SelectVariant(saved);
        // The fallback stands, reported, until the user chooses a variant.
        variants.VariantMissing(missing);
        return selected;
    }
    return variants.SelectVariant(saved);
}

std::optional<double> ReadClock(TStateReader& in) {
    const auto line = in.Next();
    if (!line) {
        return std::nullopt;
    }
    const auto value = TryStrToFloat(*line);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<double>(*value);
}

bool ReadMarkedDevices(TCpuModelCore& core, TStateReader& in) {
    for (;;) {
        // A header here means the block lost its end mark: the project's next section follows.
        if (in.AtHeader()) {
            return false;
        }
        const auto defaultName = in.Next();
        if (!defaultName) {
            return false;
        }
        if (*defaultName == ModelStateEnd) {
            return true;
        }
        const auto name = in.Next();
        const auto hint = in.Next();
        if (!name || !hint) {
            return false;
        }
        const auto place = core.FindDeviceByDefaultName(*defaultName);
        if (place) {
            core.SetNameAndHintAt(*place, *name, *hint, true);
        }
    }
}

std::optional<std::uint16_t> FindGroupBySection(const TCpuModelCore& core, std::string_view line) {
    if (!TStateReader::IsHeaderLine(line)) {
        return std::nullopt;
    }
    const std::string_view name = line.substr(1, line.size() - 2);
    for (std::uint16_t g = 1; g <= core.Data().GroupCount(); ++g) {
        if (core.Data().Group(g).SectionName == name) {
            return g;
        }
    }
    return std::nullopt;
}

// The device count line of a group, then a name and a hint per device.
bool ReadGroupNames(TCpuModelCore& core, TStateReader& in, std::uint16_t group) {
    const auto countLine = in.Next();
    if (!countLine) {
        return false;
    }
    const auto count = TryStrToInt64(*countLine);
    if (!count || *count != core.Data().DeviceCount(group)) {
        return false;
    }
    for (std::uint16_t i = 1; i <= core.Data().DeviceCount(group); ++i) {
        const auto name = in.Next();
        const auto hint = in.Next();
        if (!name || !hint) {
            return false;
        }
        core.SetNameAndHintAt({group, i}, *name, *hint, false);
    }
    return true;
}

bool SkipGroup(TStateReader& in) {
    const auto countLine = in.Next();
    const auto count = countLine ? TryStrToInt64(*countLine) : std::nullopt;
    if (!count || *count < 0) {
        return false;
    }
    for (std::int64_t k = 0; k < 2 * *count; ++k) {
        if (!in.Next()) {
            return false;
        }
    }
    return true;
}

bool ReadUnmarkedGroups(TCpuModelCore& core, TStateReader& in, std::int64_t savedGroups) {
    for (std::int64_t n = 0; n < savedGroups; ++n) {
        const auto header = in.Next();
        if (!header) {
            return false;
        }
        if (const auto group = FindGroupBySection(core, *header)) {
            if (!ReadGroupNames(core, in, *group)) {
                return false;
            }
            continue;
        }
        if (n > 0) {
            if (!SkipGroup(in)) {
                return false;
            }
            continue;
        }
        // No headers at all: every group of the model in order.
        if (savedGroups != core.Data().GroupCount()) {
            return false;
        }
        in.Back();
        for (std::uint16_t g = 1; g <= core.Data().GroupCount(); ++g) {
            if (!ReadGroupNames(core, in, g)) {
                return false;
            }
        }
        break;
    }
    return true;
}

// The name index is sorted by the names: once a block has renamed devices, whether it then ended
// well or not, the index must follow, or devices the block left alone are no longer found.
bool WithNamesRebuilt(TCpuModelCore& core, bool read) {
    core.NameBuild();
    return read;
}

// The first section header at or after `at` (or the end), the empty lines before it left out
// since the project writes one before each header.
std::size_t UpToNextHeader(const std::vector<std::string>& lines, std::size_t at) {
    std::size_t end = at;
    while (end < lines.size() && !TStateReader::IsHeaderLine(lines[end])) {
        ++end;
    }
    while (end > at && lines[end - 1].empty()) {
        --end;
    }
    return end;
}

// The end of the marked form's devices: past the end mark, or where a device's database name
// belongs but a section header or an empty line stands (no database name is either), or at the
// end of the lines.
std::size_t MarkedBlockEnd(const std::vector<std::string>& lines, std::size_t at) {
    while (at < lines.size() && !lines[at].empty() && !TStateReader::IsHeaderLine(lines[at])) {
        if (lines[at] == ModelStateEnd) {
            return at + 1;
        }
        at += 3;
    }
    return std::min(at, lines.size());
}

// The end of the older forms' groups, each with its header (form A) or without (form B), a
// device count and a name and a hint per device; nullopt where a group cannot be followed.
std::optional<std::size_t> UnmarkedBlockEnd(const std::vector<std::string>& lines, std::size_t at,
                                            std::int64_t groups, std::size_t& groupStart) {
    const bool headers = groups > 0 && at < lines.size() && !TryStrToInt64(lines[at]);
    for (std::int64_t n = 0; n < groups; ++n) {
        groupStart = at;
        if (headers) {
            ++at;
        }
        if (at >= lines.size() || TStateReader::IsHeaderLine(lines[at])) {
            return std::nullopt;
        }
        const auto count = TryStrToInt64(lines[at]);
        const std::size_t left = lines.size() - at - 1U;
        if (!count || *count < 0 || static_cast<std::uint64_t>(*count) > left / 2U) {
            return std::nullopt;
        }
        at += 1U + 2U * static_cast<std::size_t>(*count);
    }
    return at;
}

// Calls visit(defaultName, name, hint) for each device the block keeps.
template <typename F> void ForEachSavedDevice(const TCpuModelCore& core, F&& visit) {
    const TCpuModelData& data = core.Data();
    for (std::uint16_t g = 1; g <= data.GroupCount(); ++g) {
        const TDeviceGroup& group = data.Group(g);
        const std::size_t count =
            std::min({group.Names.size(), group.DefaultNames.size(), group.Hints.size()});
        for (std::size_t i = 0; i < count; ++i) {
            const TDevicePlace place{g, static_cast<std::uint16_t>(i + 1U)};
            if (group.Names[i] == group.DefaultNames[i] && !core.IsHintChanged(place)) {
                continue;
            }
            visit(group.DefaultNames[i], group.Names[i], group.Hints[i]);
        }
    }
}

} // namespace

std::size_t ModelStateBlockLength(const std::vector<std::string>& lines, std::size_t from) {
    // Variant, crystal and low clock.
    std::size_t at = from;
    for (int k = 0; k < 3; ++k, ++at) {
        if (at >= lines.size() || TStateReader::IsHeaderLine(lines[at])) {
            return UpToNextHeader(lines, from) - from;
        }
    }
    if (at >= lines.size()) {
        return at - from;
    }
    if (lines[at] == ModelStateStart) {
        return MarkedBlockEnd(lines, at + 1U) - from;
    }
    const auto groups = TryStrToInt64(lines[at]);
    if (!groups || *groups < 0) {
        return UpToNextHeader(lines, from) - from;
    }
    std::size_t groupStart = at + 1U;
    const auto end = UnmarkedBlockEnd(lines, at + 1U, *groups, groupStart);
    return (end ? *end : UpToNextHeader(lines, groupStart)) - from;
}

void SaveModelState(const TCpuModelCore& core, std::vector<std::string>& lines) {
    const TCpuModelData& data = core.Data();
    lines.push_back(data.CurrentVariant);
    lines.push_back(FloatToScientificText(data.Xtal));
    lines.push_back(FloatToScientificText(data.LowClock));
    lines.emplace_back(ModelStateStart);
    ForEachSavedDevice(core, [&](const std::string& d, const std::string& n, const std::string& h) {
        lines.push_back(d);
        lines.push_back(n);
        lines.push_back(h);
    });
    lines.emplace_back(ModelStateEnd);
}

void SaveModelStateToStorage(const TCpuModelCore& core, TAbstractStorage& storage) {
    const TCpuModelData& data = core.Data();
    storage.WriteString(ModelStateValue, data.CurrentVariant);
    storage.WriteFloat(ModelStateValue, data.Xtal);
    storage.WriteFloat(ModelStateValue, data.LowClock);
    storage.WriteString(ModelStateValue, ModelStateStart);
    ForEachSavedDevice(core, [&](const std::string& d, const std::string& n, const std::string& h) {
        storage.WriteString(ModelStateValue, d);
        storage.WriteString(ModelStateValue, n);
        storage.WriteString(ModelStateValue, h);
    });
    storage.WriteString(ModelStateValue, ModelStateEnd);
}

bool LoadModelStateFromStorage(TCpuModelCore& core, IModelVariantSelect& variants,
                               TAbstractStorage& storage) {
    // Only an entry that is there is read: a missing one would give its default for ever.
    const auto next = [&]() -> std::optional<std::string> {
        if (!storage.IsValueAt(ModelStateValue)) {
            return std::nullopt;
        }
        return storage.ReadString(ModelStateValue, "");
    };
    const auto variant = next();
    if (!variant || !ChooseVariant(core, variants, *variant)) {
        return false;
    }
    TCpuModelData& data = core.Data();
    data.Xtal = static_cast<double>(storage.ReadFloat(ModelStateValue, data.Xtal));
    data.LowClock = static_cast<double>(storage.ReadFloat(ModelStateValue, data.LowClock));
    if (next() != std::string(ModelStateStart)) {
        throw std::runtime_error("old project file format no more supported");
    }
    const auto readDevices = [&] {
        for (;;) {
            const auto defaultName = next();
            if (!defaultName) {
                return false;
            }
            if (*defaultName == ModelStateEnd) {
                return true;
            }
            const auto name = next();
            const auto hint = next();
            if (!name || !hint) {
                return false;
            }
            if (const auto place = core.FindDeviceByDefaultName(*defaultName)) {
                core.SetNameAndHintAt(*place, *name, *hint, true);
            }
        }
    };
    return WithNamesRebuilt(core, readDevices());
}

bool LoadModelState(TCpuModelCore& core, IModelVariantSelect& variants,
                    const std::vector<std::string>& lines, int& cursor) {
    TStateReader in(lines, cursor);
    const auto variant = in.Next();
    if (!variant || !ChooseVariant(core, variants, *variant)) {
        return false;
    }
    const auto xtal = ReadClock(in);
    if (!xtal) {
        return false;
    }
    core.Data().Xtal = *xtal;
    const auto lowClock = ReadClock(in);
    if (!lowClock) {
        return false;
    }
    core.Data().LowClock = *lowClock;
    const auto next = in.Next();
    if (!next) {
        return false;
    }
    if (*next == ModelStateStart) {
        return WithNamesRebuilt(core, ReadMarkedDevices(core, in));
    }
    const auto savedGroups = TryStrToInt64(*next);
    if (!savedGroups || *savedGroups < 0) {
        return false;
    }
    return WithNamesRebuilt(core, ReadUnmarkedGroups(core, in, *savedGroups));
}

} // namespace ds
