/*
 * Stateless helpers for paths, dropped folders, tab captions and sizes, followed by the layout of
 * a scrolling tool bar. The tool bar counts its items from 1 in order indexes, while the vector
 * holds them from 0. Relayout works out visibility, positions and the right limit from the first
 * shown index and the parent width. The scroll methods only move that index and run Relayout again
 * with the remembered width, so a Relayout with the real width has to come first.
 */
#include "shell/small_controls.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

static constexpr std::string_view Ellipsis = "...";
static constexpr int MaxDropDepth = 64;

std::string ShortenPath(std::string_view path, std::size_t limit) {
    if (path.size() <= limit) {
        return std::string(path);
    }
    // The first separator found joins all parts again, so a path that mixes both kinds comes out
    // with one kind.
    const auto sepAt = std::find_if(path.begin(), path.end(), IsPathSeparator);
    const char sep = sepAt != path.end() ? *sepAt : '\\';
    std::vector<std::string> parts;
    std::string part;
    for (const char c : path) {
        if (IsPathSeparator(c)) {
            parts.push_back(std::move(part));
            // A moved-from string has no specified content, so it is cleared before the next part
            // is collected.
            part.clear();
            continue;
        }
        part += c;
    }
    parts.push_back(std::move(part));
    // With one or two parts there is no middle to drop, and the path is returned whole even beyond
    // the limit.
    if (parts.size() <= 2) {
        return std::string(path);
    }
    const auto joinedSize = [&parts] {
        std::size_t n = parts.size() - 1;
        for (const std::string& p : parts) {
            n += p.size();
        }
        return n;
    };
    parts[1] = Ellipsis;
    // With limit 12, "C:\one\two\f.c" first becomes "C:\...\two\f.c" (14 characters), then loses
    // "two" and ends as "C:\...\f.c" (10). At three parts the loop stops, so the result can still
    // exceed the limit.
    while (joinedSize() > limit && parts.size() > 3) {
        parts.erase(parts.begin() + 2);
    }
    std::string out = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        out += sep;
        out += parts[i];
    }
    return out;
}

static void WalkFolder(const std::string& folder, const TDropOptions& options, int depth,
                       const std::function<void(const std::string&)>& onFile) {
    // The dropped folder itself is depth 1, so depth 64 is still listed and 65 throws. Files
    // passed to onFile before that stay reported.
    if (depth > MaxDropDepth) {
        throw std::runtime_error("Folders nested too deeply: " + folder);
    }
    for (const TDirEntry& entry : ListDirectory(folder)) {
        if (entry.name.empty() || entry.name.front() == '.') {
            continue;
        }
        const std::string full = JoinPath(folder, entry.name);
        if (!entry.isDirectory) {
            onFile(full);
            continue;
        }
        // A link to a folder may point back up the tree; it is never followed.
        if (options.subFolders && !entry.isLink) {
            WalkFolder(full, options, depth + 1, onFile);
        }
    }
}

void WalkDroppedName(std::string_view name, const TDropOptions& options,
                     const std::function<void(const std::string&)>& onFile) {
    const std::string dropped(name);
    // A name that is no existing folder goes to onFile unchecked, even when no such file exists.
    if (!DirectoryExists(dropped)) {
        onFile(dropped);
        return;
    }
    if (options.allowDir) {
        WalkFolder(dropped, options, 1, onFile);
    }
}

int AcceleratedTab(const std::vector<std::string>& captions, char key) {
    // The test comes before the decrement, so the unsigned index stops cleanly at 0 and an empty
    // list gives -1.
    for (std::size_t i = captions.size(); i-- > 0;) {
        const std::string& caption = captions[i];
        const std::size_t amp = caption.find('&');
        if (amp == std::string::npos || amp + 1 >= caption.size()) {
            continue;
        }
        if (AsciiUpper(caption[amp + 1]) == AsciiUpper(key)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ScreenLargeEnough(int screenWidth, int screenHeight, int formWidth, int formHeight) noexcept {
    return screenWidth >= formWidth && screenHeight >= formHeight;
}

bool TScrollToolbar::IsSeparatorAt(int orderIndex) const {
    return orderIndex >= 1 && static_cast<std::size_t>(orderIndex) <= m_items.size() &&
           m_items[static_cast<std::size_t>(orderIndex - 1)].kind == TKind::Separator;
}

int TScrollToolbar::RightmostVisibleButton() const {
    for (std::size_t i = m_items.size(); i-- > 0;) {
        if (m_items[i].visible && m_items[i].kind == TKind::Button) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

void TScrollToolbar::Relayout(int parentWidth) {
    m_parentWidth = parentWidth;
    // The old limit must go first, or items cut off at a smaller width would stay hidden.
    m_limit = NoLimit;
    int x = LeftButtonX() + m_leftWidth;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        TItem& item = m_items[i];
        const int order = static_cast<int>(i) + 1;
        item.visible = false;
        if (order < m_first || order > m_limit) {
            continue;
        }
        if (x + item.width + m_rightWidth > parentWidth) {
            // Lowering the limit hides every later item too, even one narrow enough to fit, so the
            // visible run has no gaps. It also makes RightEnabled true. Example: left and right
            // buttons 10 wide, three items of 20, parent 60. Item 1 sits at 12, item 2 would need
            // 32 + 20 + 10 = 62, so the limit becomes 2.
            m_limit = order;
            continue;
        }
        item.visible = true;
        item.left = x;
        x += item.width;
    }
    m_rightX = std::min(x, parentWidth - m_rightWidth - 10);
}

void TScrollToolbar::ScrollLeft() {
    if (m_first < 2) {
        return;
    }
    --m_first;
    // A separator is not left as the first shown item, unless it is item 1.
    if (m_first > 1 && IsSeparatorAt(m_first)) {
        --m_first;
    }
    Relayout(m_parentWidth);
}

void TScrollToolbar::ScrollRight() {
    if (!RightEnabled()) {
        return;
    }
    // Taken before the first step, because Relayout overwrites the visible flags it is read from.
    const int rightmost = RightmostVisibleButton();
    // Each step shows one more item at the end; the item count bounds the steps.
    for (std::size_t step = 0; step <= m_items.size(); ++step) {
        ++m_first;
        if (IsSeparatorAt(m_first)) {
            ++m_first;
        }
        Relayout(m_parentWidth);
        if (RightmostVisibleButton() != rightmost || !RightEnabled()) {
            return;
        }
    }
}

} // namespace ds
