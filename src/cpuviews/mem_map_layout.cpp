/*
 * Lays out a memory map as a picture of coloured boxes and texts, and answers which addresses lie
 * under a pixel. The setters come first: the map is stored sorted by start address, then the used
 * pieces are hung under the areas they overlap; setting a new map drops those pieces. Painting
 * stacks areas and gaps from the bottom up by logarithmic weight and stores each drawn rectangle
 * in its area or piece. The hint lookup reads those stored rectangles back, so it answers for the
 * last painted layout.
 */
#include "cpuviews/mem_map_layout.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

constexpr TColorValue BlackValue = 0x000000;
constexpr TColorValue WhiteValue = 0xFFFFFF;
constexpr int Margin = 9;
// Twice Margin: the address column left of the frame is the text's width plus one margin on either
// side, and the top strip is reserved in the same way.
constexpr int FrameOffset = 18;
// The hint's name for an area whose flags name no kind of memory.
constexpr std::string_view KindlessAreaName = "Memory";

// 0xRRGGBB of the kind table to the settings' 0x00BBGGRR.
TColorValue FromRgb(std::uint32_t rgb) {
    // Swaps the outer bytes and leaves green in place: 0x112233 becomes 0x332211.
    return static_cast<TColorValue>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// log2(length + 1) of a 64-bit length.
double LogWeight(std::int64_t length) {
    // A length of 0 or less weighs nothing; returning here also keeps a negative length from
    // turning into a huge number in the unsigned cast below.
    if (length <= 0) {
        return 0.0;
    }
    // The logarithm keeps small areas visible beside large ones: a length of 0xFF weighs 8 and one
    // of 0xFFFF weighs 16, so an area 257 times as long is drawn only twice as tall.
    return std::log2(static_cast<double>(static_cast<std::uint64_t>(length)) + 1.0);
}

int Round(double value) {
    return static_cast<int>(std::lround(value));
}

// The kind's colour; the use kinds keep their fixed grey.
TColorValue KindColor(const TMemMapColors& colors, int kind) {
    // The kind must be a valid index: the -1 of KindOrNone would become a huge subscript, so
    // callers test for it first.
    return colors.kinds[static_cast<std::size_t>(kind)];
}

// Draws one paint into a picture, walking y upward from the map's bottom.
class TPainter {
public:
    // The total weight is a divisor and must be above 0; Paint replaces a total of 0 with 1 before
    // it gets here.
    TPainter(TMemMapPicture& picture, const TMemoryRect& mapRect, double totalWeight,
             const TMemMapFont& font, const TMemMapColors& colors)
        : m_picture(picture), m_rect(mapRect), m_totalWeight(totalWeight), m_font(font),
          m_colors(colors), m_y(mapRect.Bottom) {}

    // Bands must be drawn in ascending address order, since each call starts at the height where
    // the last one stopped.
    void Gap(std::int64_t from, std::int64_t to) {
        // The lower edge is rounded from the same m_y that gave the previous band its upper edge,
        // so neighbours meet without a seam. m_y itself stays unrounded, so rounding errors do not
        // add up over many bands.
        TMemoryRect band{m_rect.Left, 0, m_rect.Right, Round(m_y)};
        // The 3.0 has to match the divisor Paint passes to GapWeight, or the bands no longer add
        // up to the map's height. A gap of 0xFFF addresses weighs 12 and takes the room of 4.
        m_y -= LogWeight(to - from) * Height() / m_totalWeight / 3.0;
        // Without a map the total weight is 1, so a gap over 0x10000 addresses asks for about 5.3
        // times the height; the clamp cuts it to exactly the map's rectangle.
        band.Top = std::max(Round(m_y), m_rect.Top);
        m_picture.boxes.push_back({band, m_colors.background, false, std::nullopt});
    }

    void Area(TMemoryDef& area, std::int64_t totalEnd) {
        TMemoryRect band{m_rect.Left, 0, m_rect.Right, Round(m_y)};
        m_y -= LogWeight(area.Size) * Height() / m_totalWeight;
        // An area that reaches the end of the address space is stretched to the map's top, which
        // absorbs what rounding left over.
        band.Top = area.GetEnd() == totalEnd ? m_rect.Top : std::max(Round(m_y), m_rect.Top);
        // Kept in the area itself for the address labels drawn later in Paint and for the hit
        // tests of HintAt.
        area.DrawRect = band;
        const int kind = KindOrNone(area);
        const TColorValue color = kind >= 0 ? KindColor(m_colors, kind) : m_colors.background;
        if (area.SubAreas.empty()) {
            m_picture.boxes.push_back({band, color, false, std::nullopt});
            if (kind >= 0) {
                Label(std::string(MemoryKindInfo(kind).ShortName), band, 0);
            }
            return;
        }
        Pieces(area, band, color, kind);
    }

private:
    [[nodiscard]] double Height() const { return m_rect.Bottom - m_rect.Top; }

    // A short name centred in the box when it fits (with the margin on both sides); over a
    // hatched piece in the address colour, which the hatch's white ground lets read.
    void Label(const std::string& text, const TMemoryRect& box, int margin) {
        // The margin also selects the mode: 0 for a plain area, which needs only strictly more
        // room than the text, and above 0 for a hatched piece, which needs that many extra pixels
        // in both directions.
        const int width = m_font.textWidth(text);
        const int boxWidth = box.Right - box.Left;
        const int boxHeight = box.Bottom - box.Top;
        const bool fits = margin == 0
                              ? boxHeight > m_font.textHeight && width < boxWidth
                              : width + margin < boxWidth && m_font.textHeight + margin < boxHeight;
        if (text.empty() || !fits) {
            return;
        }
        m_picture.texts.push_back({text, box.Left + (boxWidth - width) / 2,
                                   box.Top + (boxHeight - m_font.textHeight) / 2,
                                   margin == 0 ? m_colors.descriptionText : m_colors.addressText});
    }

    // Splits an area's band from left to right into used pieces and free stretches, each as wide
    // as its share of the weight. The pieces must be in ascending address order. Free stretches
    // count in full here, unlike the gaps between areas, hence the divisor 1.0.
    void Pieces(TMemoryDef& area, const TMemoryRect& band, TColorValue color, int kind) {
        // Touching pieces of size 0 weigh nothing; the band is then shared as if they weighed 1.
        double weight =
            GapWeight(area.SubAreas, area.Start, area.GetEnd(), 1.0) + SizeWeight(area.SubAreas);
        if (weight <= 0.0) {
            weight = 1.0;
        }
        const int bandWidth = band.Right - band.Left;
        int x = band.Left;
        // Cuts the next box off the band and moves x to its right edge. In a band 100 pixels wide,
        // a piece and a free stretch of equal length get 50 each. The last box runs to the band's
        // edge whatever its rounded width, and the others are clamped to it.
        const auto part = [&](double partWeight, bool last) {
            const int right =
                last ? band.Right
                     : std::min(x + Round(partWeight * bandWidth / weight), band.Right);
            TMemoryRect box{x, band.Top, right, band.Bottom};
            x = right;
            return box;
        };
        const auto freePart = [&](std::int64_t length, bool last) {
            m_picture.boxes.push_back({part(LogWeight(length), last), color, false, std::nullopt});
        };
        const std::int64_t areaEnd = area.GetEnd();
        if (area.SubAreas.front().Start > area.Start) {
            freePart(area.SubAreas.front().Start - area.Start, false);
        }
        const TMemoryDef* previous = nullptr;
        for (TMemoryDef& piece : area.SubAreas) {
            if (previous != nullptr && previous->GetEnd() < piece.Start) {
                freePart(piece.Start - previous->GetEnd(), false);
            }
            // In an area whose colour is black the pieces cannot use the area's colour for their
            // hatch, so they take that of their own kind, or white if they have none.
            const bool external = color == BlackValue;
            TColorValue brush = color;
            // Kind 0 means the piece names no kind of its own; it is then labelled with the area's
            // kind below.
            const int pieceKind = piece.Kind == 0 ? -1 : KindOrNone(piece);
            if (external) {
                brush = pieceKind >= 0 ? KindColor(m_colors, pieceKind) : WhiteValue;
            }
            // Only a piece that ends exactly with its area takes the rest of the band; otherwise a
            // free stretch follows the loop and takes it.
            const TMemoryRect box = part(LogWeight(piece.Size), piece.GetEnd() == areaEnd);
            piece.DrawRect = box;
            m_picture.boxes.push_back({box, brush, true, brush});
            const int labelKind = pieceKind >= 0 ? pieceKind : kind;
            if (labelKind >= 0) {
                Label(std::string(MemoryKindInfo(labelKind).ShortName), box, 3);
            }
            previous = &piece;
        }
        if (previous != nullptr && previous->GetEnd() < areaEnd) {
            freePart(areaEnd - previous->GetEnd(), true);
        }
    }

    TMemMapPicture& m_picture;
    TMemoryRect m_rect;
    double m_totalWeight;
    const TMemMapFont& m_font;
    const TMemMapColors& m_colors;
    // Upper edge of what has been drawn so far, in unrounded pixels; it starts at the map's bottom
    // and decreases.
    double m_y;
};

bool Inside(const TMemoryRect& rect, int x, int y) {
    // Both edges count as inside, so neighbouring boxes share their common edge and the first
    // match in a search wins it.
    return x >= rect.Left && x <= rect.Right && y >= rect.Top && y <= rect.Bottom;
}

} // namespace

// Turns the exception for an area without a recognised kind into -1, which painting and hints can
// test for.
int KindOrNone(const TMemoryDef& area) {
    try {
        return area.GetKindIndex();
    } catch (const std::runtime_error&) {
        return -1;
    }
}

TMemMapColors::TMemMapColors() {
    for (int k = 0; k < MemoryKindCount; ++k) {
        kinds[static_cast<std::size_t>(k)] = FromRgb(MemoryKindInfo(k).DefaultColor);
    }
}

TMemMapColors& MemoryMapColors() {
    static TMemMapColors colors;
    // The initialiser of a function-local static runs once, so the colours are registered on the
    // first call only. It follows colors, whose defaults are therefore in place before their
    // addresses are handed out.
    static const bool registered = [] {
        RegisterMemoryMapColors(colors, UserColors());
        return true;
    }();
    (void)registered;
    return colors;
}

void RegisterMemoryMapColors(TMemMapColors& colors, TUserColorRegistry& registry) {
    // The registry receives pointers into colors, so that object has to stay at its address for as
    // long as the registry uses them.
    registry.RegisterUserColor("Memory Map - Background", &colors.background);
    registry.RegisterUserColor("Memory Map - Description text", &colors.descriptionText);
    registry.RegisterUserColor("Memory Map - Address (text)", &colors.addressText);
    for (int k = 0; k < MemoryKindCount; ++k) {
        const std::string_view name = MemoryKindInfo(k).ColorName;
        // A kind with an empty colour name is not offered to the user and keeps its default.
        if (!name.empty()) {
            registry.RegisterUserColor(name, &colors.kinds[static_cast<std::size_t>(k)]);
        }
    }
}

double SizeWeight(const std::vector<TMemoryDef>& areas) {
    double weight = 0.0;
    for (const TMemoryDef& area : areas) {
        weight += LogWeight(area.Size);
    }
    return weight;
}

// Sums the weights of the stretches in lo to hi that no area covers: before the first, between
// neighbours and after the last. The areas must be sorted by start; touching or overlapping
// neighbours add nothing. An empty list yields 0, not the weight of the whole range.
double GapWeight(const std::vector<TMemoryDef>& areas, std::int64_t lo, std::int64_t hi,
                 double divisor) {
    if (areas.empty()) {
        return 0.0;
    }
    double weight = 0.0;
    if (areas.front().Start > lo) {
        weight += LogWeight(areas.front().Start - lo) / divisor;
    }
    for (std::size_t i = 0; i + 1 < areas.size(); ++i) {
        const std::int64_t end = areas[i].GetEnd();
        if (areas[i + 1].Start > end) {
            weight += LogWeight(areas[i + 1].Start - end) / divisor;
        }
    }
    const std::int64_t end = areas.back().GetEnd();
    if (end < hi) {
        weight += LogWeight(hi - end) / divisor;
    }
    return weight;
}

// Looks for the area whose rectangle holds the point. With below set, a point in a gap yields the
// nearest area drawn under it: areas run upward by address, so the last one whose top lies beneath
// the point is kept.
const TMemoryDef* FindAt(const std::vector<TMemoryDef>& areas, int x, int y, bool below) {
    for (const TMemoryDef& area : areas) {
        if (Inside(area.DrawRect, x, y)) {
            return &area;
        }
    }
    if (!below) {
        return nullptr;
    }
    const TMemoryDef* found = nullptr;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const TMemoryRect& rect = areas[i].DrawRect;
        const bool last = i + 1 == areas.size();
        if (y < rect.Top && (!last || (x >= rect.Left && x <= rect.Right))) {
            found = &areas[i];
        }
    }
    return found;
}

// The piece at column x, or, with left set and x in a free stretch, the last piece that ends to
// the left of it. Null then means that x lies before the first piece. The search stops at the
// first piece further right, so the pieces must be in order.
const TMemoryDef* FindAtX(const std::vector<TMemoryDef>& pieces, int x, bool left) {
    const TMemoryDef* endsLeft = nullptr;
    for (const TMemoryDef& piece : pieces) {
        if (x >= piece.DrawRect.Left && x <= piece.DrawRect.Right) {
            return &piece;
        }
        if (piece.DrawRect.Left > x) {
            break;
        }
        endsLeft = &piece;
    }
    return left ? endsLeft : nullptr;
}

// Until SetTotalMemory is called the address space is 0 to 0xFFFF, in units of 8.
TMemMapLayout::TMemMapLayout() : m_total(0, 0x10000, 8, 0, {}) {}

const std::vector<TMemoryDef>& TMemMapLayout::Map() const {
    static const std::vector<TMemoryDef> none;
    return m_map ? *m_map : none;
}

// Takes only the first area as the whole address space; a missing or empty list keeps the previous
// one.
void TMemMapLayout::SetTotalMemory(const std::optional<std::vector<TMemoryDef>>& space) {
    if (!space || space->empty()) {
        return;
    }
    const TMemoryDef& first = space->front();
    m_total =
        TMemoryDef(first.Start, first.Size, first.AddressingUnit, first.Kind, first.Description);
    // The constructor call above does not take the sections, so they are copied separately;
    // sub-areas and rectangle are left behind on purpose of a bare range.
    m_total.Sections = first.Sections;
}

void TMemMapLayout::SetMemoryMap(std::optional<std::vector<TMemoryDef>> areas) {
    m_usedGiven = false;
    if (!areas || areas->empty()) {
        // An empty list is stored as no map at all, so a map that is present has at least one area
        // and front() may be called on it.
        m_map.reset();
        return;
    }
    for (TMemoryDef& area : *areas) {
        area.SubAreas.clear();
        area.DrawRect = {};
    }
    // The gap weights, the upward drawing and the search for the area below a point all depend on
    // this order.
    SortByStart(*areas);
    m_map = std::move(areas);
}

// Replaces the used pieces of the current map, so it has to follow SetMemoryMap; without a map it
// does nothing. A missing list only clears them, and an empty one does not count as given, so the
// hints then do not call areas unused.
void TMemMapLayout::SetUsedMemory(std::optional<std::vector<TMemoryDef>> pieces,
                                  bool ignoreOutside) {
    if (!m_map) {
        return;
    }
    for (TMemoryDef& area : *m_map) {
        area.SubAreas.clear();
    }
    m_usedGiven = pieces && !pieces->empty();
    if (!pieces) {
        return;
    }
    for (TMemoryDef& piece : *pieces) {
        piece.SubAreas.clear();
        const std::int64_t pieceEnd = piece.GetEnd();
        bool whole = false;
        bool inPart = false;
        for (TMemoryDef& area : *m_map) {
            const std::int64_t areaEnd = area.GetEnd();
            // Ends are exclusive: a piece that merely touches an area does not overlap it.
            if (!(pieceEnd > area.Start && areaEnd > piece.Start)) {
                continue;
            }
            if (piece.Start >= area.Start && pieceEnd <= areaEnd) {
                area.AddSubArea(piece);
                whole = true;
                break;
            }
            // A piece that crosses a border is cut to each area it overlaps. With areas 0 to 0xFFF
            // and 0x1000 to 0x1FFF, a piece from 0xF00 to 0x10FF becomes 0x100 addresses at 0xF00
            // and 0x100 at 0x1000.
            TMemoryDef cut = piece;
            cut.Start = std::max(piece.Start, area.Start);
            cut.Size = std::min(pieceEnd, areaEnd) - cut.Start;
            area.AddSubArea(std::move(cut));
            inPart = true;
        }
        // Only a piece that meets no area at all is refused; parts that stick out into a gap are
        // dropped silently. Pieces handled before the exception stay in the map.
        if (!whole && !ignoreOutside && !inPart) {
            throw std::runtime_error("Used memory out of address space");
        }
    }
}

TMemMapPicture TMemMapLayout::Paint(int width, int height, const TMemMapFont& font,
                                    const TMemMapColors& colors) {
    TMemMapPicture picture;
    const std::int64_t totalEnd = m_total.GetEnd();
    // Every address label is padded to the digits of the last address, so a space ending at 0xFFFF
    // gives four.
    const int digits =
        static_cast<int>(HexAtLeast(static_cast<std::uint64_t>(totalEnd - 1), 1).size());
    // At least 1, because the width is divided by it below.
    const int textWidth =
        std::max(1, font.textWidth(HexAtLeast(static_cast<std::uint64_t>(totalEnd - 1), 1)));
    const int textHeight = font.textHeight;
    const auto label = [&](std::int64_t value) {
        return HexAtLeast(static_cast<std::uint64_t>(value), digits);
    };

    // The frame and its address column are drawn only if the control is at least two labels wide;
    // otherwise the map fills the whole control.
    picture.framed = width / textWidth >= 2 && m_map.has_value();
    TMemoryRect frame{0, 0, width, height};
    if (picture.framed) {
        frame = {textWidth + FrameOffset, textHeight + FrameOffset, width - Margin,
                 height - Margin};
        const TColorValue bg = colors.background;
        picture.boxes.push_back({{0, 0, width, frame.Top}, bg, false, std::nullopt});
        picture.boxes.push_back({{0, frame.Bottom, width, height}, bg, false, std::nullopt});
        picture.boxes.push_back(
            {{0, frame.Top, frame.Left, frame.Bottom}, bg, false, std::nullopt});
        picture.boxes.push_back(
            {{frame.Right, frame.Top, width, frame.Bottom}, bg, false, std::nullopt});
        // The framed rectangle filled with the background shows above the last area.
        picture.boxes.push_back({frame, bg, false, BlackValue});
        // One pixel inside the frame on each side, so that the bands do not paint over its line.
        m_mapRect = {frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1};
    } else {
        m_mapRect = frame;
    }

    double totalWeight = 1.0;
    if (m_map) {
        totalWeight = SizeWeight(*m_map) + GapWeight(*m_map, m_total.Start, totalEnd, 3.0);
        // A map of touching areas of size 0 weighs nothing: it is drawn as if it weighed 1.
        if (totalWeight <= 0.0) {
            totalWeight = 1.0;
        }
    }
    TPainter painter(picture, m_mapRect, totalWeight, font, colors);
    if (!m_map) {
        painter.Gap(m_total.Start, totalEnd);
    } else {
        if (m_map->front().Start > m_total.Start) {
            painter.Gap(m_total.Start, m_map->front().Start);
        }
        const TMemoryDef* previous = nullptr;
        for (TMemoryDef& area : *m_map) {
            if (previous != nullptr && previous->GetEnd() < area.Start) {
                painter.Gap(previous->GetEnd(), area.Start);
            }
            painter.Area(area, totalEnd);
            previous = &area;
        }
    }

    if (picture.framed) {
        // Tracks the highest spot taken by an area's end label, so that the label of the whole
        // space drawn afterwards does not collide with it.
        int upper = m_mapRect.Top + textHeight + 2;
        const int lower = m_mapRect.Bottom - textHeight - 2;
        for (const TMemoryDef& area : *m_map) {
            const int drawn = area.DrawRect.Bottom - area.DrawRect.Top;
            if (drawn <= textHeight) {
                continue;
            }
            // Two labels need more than two text heights; a lower band shows only its start
            // address, and one no taller than the text shows none.
            if (drawn > 2 * textHeight) {
                picture.texts.push_back(
                    {label(area.GetEnd() - 1), Margin, area.DrawRect.Top, colors.addressText});
                upper = std::min(upper, area.DrawRect.Top);
            }
            picture.texts.push_back({label(area.Start), Margin,
                                     std::min(area.DrawRect.Bottom - textHeight, lower),
                                     colors.addressText});
        }
        // With a text height of 12, y is 30 and upper starts at 45, so the last address is
        // written. If a tall area reaches the top, its own end label sets upper to 31 and this one
        // is left out.
        const int y = textHeight + FrameOffset;
        if (y + textHeight < upper) {
            picture.texts.push_back({label(totalEnd - 1), Margin, y, colors.addressText});
        }
    }
    if (!m_header.empty()) {
        const int headerWidth = font.textWidth(m_header);
        if (width - headerWidth > FrameOffset) {
            picture.texts.push_back(
                {m_header, (width - headerWidth) / 2, Margin, colors.addressText});
        }
    }
    return picture;
}

// Describes the address range under a point, from the innermost match outward: used piece, free
// stretch within an area, then gap between areas. Needs a preceding Paint, which fills the
// rectangles it searches.
std::string TMemMapLayout::HintAt(int x, int y, bool onlyMemories) const {
    if (!m_map || x < m_mapRect.Left || x > m_mapRect.Right) {
        return {};
    }
    const std::vector<TMemoryDef>& map = *m_map;
    if (const TMemoryDef* area = FindAt(map, x, y, false)) {
        // The database loader lets through an area flagged with no kind of memory; the pointer
        // over it must not end the window's mouse handling.
        const int areaKind = KindOrNone(*area);
        const std::string_view areaName =
            areaKind >= 0 ? MemoryKindInfo(areaKind).LongName : KindlessAreaName;
        std::string text = std::string(areaName) + " from 0x" + Hex4(area->Start) + " to 0x" +
                           Hex4(area->GetEnd() - 1);
        const std::vector<TMemoryDef>& pieces = area->SubAreas;
        if (pieces.empty()) {
            if (m_usedGiven) {
                text += "\r\nIt is not used";
            }
            return text;
        }
        if (const TMemoryDef* piece = FindAtX(pieces, x, false)) {
            const int kind = piece->Kind == 0 ? -1 : KindOrNone(*piece);
            const std::string_view name = kind >= 0 ? MemoryKindInfo(kind).LongName : areaName;
            text += "\r\nUsed as " + std::string(name) + " from 0x" + Hex4(piece->Start) +
                    " to 0x" + Hex4(piece->GetEnd() - 1);
            if (!piece->Sections.empty()) {
                text += ", section(s): " + piece->Sections;
            }
            return text + piece->Description;
        }
        if (const TMemoryDef* before = FindAtX(pieces, x, true)) {
            // The pointer into the vector gives the index of the piece, and the one after it
            // bounds the free stretch. Between pieces 0x100 to 0x1FF and 0x300 to 0x3FF the hint
            // says 0x0200 to 0x02FF.
            const auto next = pieces.begin() + (before - pieces.data()) + 1;
            const std::int64_t to = next != pieces.end() ? next->Start : area->GetEnd();
            return text + "\r\nNot used from 0x" + Hex4(before->GetEnd()) + " to 0x" + Hex4(to - 1);
        }
        // No piece lies to the left, so the point is in the stretch before the first one.
        return text + "\r\nNot used from 0x" + Hex4(area->Start) + " to 0x" +
               Hex4(pieces.front().Start - 1);
    }
    const std::string prefix = onlyMemories ? "No memory from 0x" : "No access from 0x";
    // The point is in a gap above some area; the gap ends at the next area or, after the last, at
    // the end of the address space.
    if (const TMemoryDef* below = FindAt(map, x, y, true)) {
        const auto next = map.begin() + (below - map.data()) + 1;
        const std::int64_t to = next != map.end() ? next->Start : m_total.GetEnd();
        return prefix + Hex4(below->GetEnd()) + " to 0x" + Hex4(to - 1);
    }
    if (m_total.Start < map.front().Start) {
        return prefix + Hex4(m_total.Start) + " to 0x" + Hex4(map.front().Start - 1);
    }
    return {};
}

} // namespace ds
