/*
 * Turns the areas of a schematic into box models and answers what a painted box needs: hint text,
 * fill, caption position and the registers behind it. MakeRegisterBoxes looks up each area's names
 * in the list and hands the rows found to AddRow; the other methods then work from those rows and
 * the bounds. A box holds plain pointers it does not own, so its rows must stay alive as long as
 * it is used.
 */
#include "cpuviews/register_box.h"

#include "cpuviews/prph_schematic.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

#include <algorithm>

namespace ds {

TPrphInspColors& PrphInspColors() {
    static TPrphInspColors colors;
    // Initialised after colors, whose field address it hands over; being static, it registers the
    // colour just once.
    static const bool registered = [] {
        UserColors().RegisterUserColor("Periph.Init./Usage - Register Name (text)",
                                       &colors.registerName);
        return true;
    }();
    (void)registered;
    return colors;
}

TRegisterBoxModel::TRegisterBoxModel(std::string caption, const TRect& bounds)
    : m_caption(std::move(caption)), m_bounds(bounds) {}

std::string TRegisterBoxModel::Hint() const {
    std::string hint;
    for (const TInspItem* row : m_rows) {
        if (!hint.empty()) {
            hint += "\r\n";
        }
        hint += row->getHint();
    }
    return hint;
}

void TRegisterBoxModel::AddRow(TInspItem* row) {
    // Two names of an area can lead to the same row, and a failed lookup arrives as null. Dropping
    // both keeps m_rows free of nulls, which the loops over it rely on when they dereference each
    // row.
    if (row != nullptr && std::find(m_rows.begin(), m_rows.end(), row) == m_rows.end()) {
        m_rows.push_back(row);
    }
}

std::uint32_t TRegisterBoxModel::Background(std::uint32_t boxColour) const {
    const std::uint32_t changed = ChangedValueBackground();
    const bool any = std::any_of(m_rows.begin(), m_rows.end(), [changed](const TInspItem* row) {
        return row->backColor() == changed;
    });
    return any ? changed : boxColour;
}

std::uint32_t TRegisterBoxModel::TextColour() {
    return static_cast<std::uint32_t>(PrphInspColors().registerName) & 0xFFFFFFU;
}

std::pair<int, int> TRegisterBoxModel::CaptionPlace(int textWidth, int textHeight) const {
    const int width = m_bounds.right - m_bounds.left;
    const int height = m_bounds.bottom - m_bounds.top;
    return {(width - textWidth) / 2, (height - textHeight) / 2};
}

std::vector<TRegsGrupBitsItem*> TRegisterBoxModel::RegisterRows() const {
    std::vector<TRegsGrupBitsItem*> registers;
    for (TInspItem* row : m_rows) {
        TInspItem* item = row;
        // A register row ends the climb at once; a row with no register above it runs out at null
        // and adds nothing.
        while (item != nullptr && dynamic_cast<TRegsGrupBitsItem*>(item) == nullptr) {
            item = item->parentItem();
        }
        auto* reg = dynamic_cast<TRegsGrupBitsItem*>(item);
        if (reg != nullptr &&
            std::find(registers.begin(), registers.end(), reg) == registers.end()) {
            registers.push_back(reg);
        }
    }
    return registers;
}

std::vector<TRegisterBoxModel> MakeRegisterBoxes(const std::vector<TSchematicArea>& areas,
                                                 TInspList* list) {
    std::vector<TRegisterBoxModel> boxes;
    for (const TSchematicArea& area : areas) {
        // An area's right and bottom are inclusive, a box's exclusive: 10 to 19 becomes 10 to 20,
        // a width of 10.
        TRegisterBoxModel& box = boxes.emplace_back(
            area.caption, TRect{area.left, area.top, area.right + 1, area.bottom + 1});
        if (list == nullptr || list->GetCount() == 0) {
            continue;
        }
        for (const std::string& name : area.names) {
            TInspItem* row = list->FindBySymbol(name);
            box.AddRow(row != nullptr ? row : list->FindByStartSymbol(name));
        }
    }
    return boxes;
}

} // namespace ds
