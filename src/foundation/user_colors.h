#pragma once
// The user colour registry: windows register their configurable colour variables under display
// names, the settings keep only the colours that differ from their defaults, and listeners hear
// when any colour changed so that they repaint.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A colour as the settings store it: 0x00BBGGRR, system colours negative.
using TColorValue = std::int32_t;

// Told when any registered colour changed; the listener repaints.
class IUserColorListener {
public:
    virtual ~IUserColorListener();
    virtual void UserColorsChanged() = 0;
};

// One registered colour: the variable the registry reads and writes, and its value at
// registration.
struct TRegisteredColor {
    std::string name;
    TColorValue* variable = nullptr;
    TColorValue defaultValue = 0;
};

// One registry serves the program (UserColors()); it does not own the colour variables, which
// must outlive their registration.
class TUserColorRegistry final {
public:
    TUserColorRegistry();
    TUserColorRegistry(const TUserColorRegistry&) = delete;
    TUserColorRegistry& operator=(const TUserColorRegistry&) = delete;

    // Adds the colour with its current value as default; nothing for an empty name or a missing
    // variable. Throws "String list does not allow duplicates" for a name registered already
    // (letter case ignored).
    void RegisterUserColor(std::string_view name, TColorValue* variable);
    // Registered colours sorted by name, letter case ignored.
    [[nodiscard]] const std::vector<TRegisteredColor>& Colors() const noexcept { return m_colors; }

    // Stores the listener in the last empty slot, or appends a slot; nothing for nullptr.
    void AddListener(IUserColorListener* listener);
    // Empties every slot holding that listener.
    void RemoveListener(IUserColorListener* listener) noexcept;
    // Calls every listener, from the last slot to the first.
    void NotifyChanged();
    [[nodiscard]] std::size_t ListenerSlots() const noexcept { return m_listeners.size(); }

    // Appends "UsrCol_..." fields for the colours that differ from their defaults.
    void SaveUserColors(TLines& lines) const;
    // Reads every colour's field from the cursor on, an absent field giving the default, and
    // notifies the listeners once when any variable changed.
    void LoadUserColors(TLinesView lines, int& cursor);
    // Sets the variables to the given values (the colour dialog's Apply), by index of Colors();
    // notifies once when any changed.
    void ApplyColors(const std::vector<TColorValue>& values);

    // Forgets every colour and empties the listener table back to its 16 slots.
    void Clear() noexcept;

private:
    std::vector<TRegisteredColor> m_colors;
    std::vector<IUserColorListener*> m_listeners;
};

// The settings key of a colour: "UsrCol_" + MakeIdentifier(name).
[[nodiscard]] std::string UserColorKey(std::string_view name);

// The program's registry.
[[nodiscard]] TUserColorRegistry& UserColors() noexcept;

// A listener registration for the life of a window.
class TUserColorListenerScope final {
public:
    explicit TUserColorListenerScope(IUserColorListener& listener,
                                     TUserColorRegistry& registry = UserColors())
        : m_listener(listener), m_registry(registry) {
        m_registry.AddListener(&m_listener);
    }
    ~TUserColorListenerScope() { m_registry.RemoveListener(&m_listener); }
    TUserColorListenerScope(const TUserColorListenerScope&) = delete;
    TUserColorListenerScope& operator=(const TUserColorListenerScope&) = delete;

private:
    IUserColorListener& m_listener;
    TUserColorRegistry& m_registry;
};

} // namespace ds
