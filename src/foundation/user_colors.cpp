/*
 * Links named colours to variables owned elsewhere, saves and loads them as settings fields and
 * tells listeners about changes. Colours stay sorted by name, and that order gives the indexes
 * used by ApplyColors. Loading and applying write all the variables first and notify afterwards,
 * so a listener never repaints from a half-updated set.
 */
#include "foundation/user_colors.h"

#include "foundation/ascii.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

static constexpr std::size_t InitialListenerSlots = 16;

IUserColorListener::~IUserColorListener() = default;

TUserColorRegistry::TUserColorRegistry() : m_listeners(InitialListenerSlots, nullptr) {}

void TUserColorRegistry::RegisterUserColor(std::string_view name, TColorValue* variable) {
    if (name.empty() || variable == nullptr) {
        return;
    }
    // The search finds either the equal name or the place to insert, so one comparison is enough
    // to detect a duplicate.
    const auto at = std::lower_bound(
        m_colors.begin(), m_colors.end(), name,
        [](const TRegisteredColor& c, std::string_view n) { return CompareText(c.name, n) < 0; });
    if (at != m_colors.end() && SameText(at->name, name)) {
        throw std::runtime_error("String list does not allow duplicates");
    }
    m_colors.insert(at, TRegisteredColor{std::string(name), variable, *variable});
}

void TUserColorRegistry::AddListener(IUserColorListener* listener) {
    if (listener == nullptr) {
        return;
    }
    // Searching from the back puts the first listener of a new table in slot 15 and the second in
    // slot 14. NotifyChanged also starts at the back, so these are called in the order they were
    // added.
    const auto empty = std::find(m_listeners.rbegin(), m_listeners.rend(), nullptr);
    if (empty != m_listeners.rend()) {
        *empty = listener;
        return;
    }
    m_listeners.push_back(listener);
}

void TUserColorRegistry::RemoveListener(IUserColorListener* listener) noexcept {
    // Slots are emptied, not erased, so the other listeners keep their indexes during a running
    // notification.
    std::replace(m_listeners.begin(), m_listeners.end(), listener,
                 static_cast<IUserColorListener*>(nullptr));
}

void TUserColorRegistry::NotifyChanged() {
    // By index: a listener may remove itself or another one while it is called.
    for (std::size_t i = m_listeners.size(); i-- > 0;) {
        // The size is tested again because a listener may call Clear, which shrinks a grown table
        // to 16 slots.
        if (i < m_listeners.size() && m_listeners[i] != nullptr) {
            m_listeners[i]->UserColorsChanged();
        }
    }
}

void TUserColorRegistry::SaveUserColors(TLines& lines) const {
    // Goes from the last name to the first; LoadUserColors asks for the fields in the same order.
    for (auto it = m_colors.rbegin(); it != m_colors.rend(); ++it) {
        if (*it->variable != it->defaultValue) {
            WriteInt64Field(lines, UserColorKey(it->name), *it->variable);
        }
    }
}

void TUserColorRegistry::LoadUserColors(TLinesView lines, int& cursor) {
    bool changed = false;
    for (auto it = m_colors.rbegin(); it != m_colors.rend(); ++it) {
        const auto value = static_cast<TColorValue>(
            ReadInt64Field(lines, cursor, UserColorKey(it->name), it->defaultValue));
        if (value != *it->variable) {
            *it->variable = value;
            changed = true;
        }
    }
    if (changed) {
        NotifyChanged();
    }
}

void TUserColorRegistry::ApplyColors(const std::vector<TColorValue>& values) {
    bool changed = false;
    // Surplus values are ignored, and colours beyond a short list keep theirs.
    for (std::size_t i = 0; i < values.size() && i < m_colors.size(); ++i) {
        if (*m_colors[i].variable != values[i]) {
            *m_colors[i].variable = values[i];
            changed = true;
        }
    }
    if (changed) {
        NotifyChanged();
    }
}

void TUserColorRegistry::Clear() noexcept {
    m_colors.clear();
    // The table never has fewer than 16 slots, so this needs no new memory and cannot throw.
    m_listeners.assign(InitialListenerSlots, nullptr);
}

std::string UserColorKey(std::string_view name) {
    return "UsrCol_" + MakeIdentifier(name);
}

TUserColorRegistry& UserColors() noexcept {
    static TUserColorRegistry registry;
    return registry;
}

} // namespace ds
