/*
 * Maps enumerated settings to their fixed texts and back, with an entry's index in its name table
 * serving as the enumeration value, and finds a language by linear search.
 */
#include "foundation/shared_types.h"

#include <algorithm>

namespace ds {

std::optional<TSelection> SelectionFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < SelectionNames.size(); ++i) {
        if (SelectionNames[i] == text) {
            return static_cast<TSelection>(i);
        }
    }
    return std::nullopt;
}

std::string_view SelectionText(TSelection selection) noexcept {
    // The mask keeps the index inside the four names even for a value outside the enumeration: 5
    // becomes 1, "no".
    return SelectionNames[static_cast<std::size_t>(selection) & 3];
}

TSelection SelectionOf(bool value, bool readOnly) noexcept {
    if (readOnly) {
        return value ? TSelection::selALWAYS : TSelection::selNEVER;
    }
    return value ? TSelection::selYES : TSelection::selNO;
}

const TLanguageDesc* FindLanguage(const std::vector<TLanguageDesc>& languages,
                                  std::string_view description) noexcept {
    const auto it =
        std::find_if(languages.begin(), languages.end(), [description](const TLanguageDesc& l) {
            return l.description == description;
        });
    // Points into the caller's vector, so it is valid only until that vector reallocates; of equal
    // descriptions the first wins.
    return it == languages.end() ? nullptr : &*it;
}

int NumberFormatFromText(std::string_view text) noexcept {
    // Decrementing inside the test makes the body see 2, 1, 0 and stops the unsigned index before
    // it is used below zero.
    for (std::size_t i = NumberFormatNames.size(); i-- > 0;) {
        if (NumberFormatNames[i] == text) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

std::optional<int> ProgramFileKindFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < ProgramFileKindNames.size(); ++i) {
        if (ProgramFileKindNames[i] == text) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace ds
