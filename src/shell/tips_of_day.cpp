/*
 * Chooses one tip from an XML list, preferring those with the lowest sum of level and display
 * count, and stores the new counts. GetTipOfTheDay drives it: ReadTips fills m_tips,
 * ReadStatistics lays the stored counts over that list, a sort brings the best candidates to the
 * front, and WriteStatistics saves the result. m_current caches the choice and m_listMade marks a
 * list already read, so later calls touch no file until NextTipOfTheDay clears both.
 * GetTipOfTheDayHtml only formats m_current and gives nothing before a tip is chosen.
 */
#include "shell/tips_of_day.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/number_conv.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "foundation/xml_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view TipsFile = "Config\\KS\\tips.xml";
constexpr std::string_view StatisticsFile = "Config\\KS\\tips_statistics.xml";
// The chosen tip's count stops growing when level plus count would pass this value.
constexpr int ScoreLimit = 8;
// In bytes, and exclusive: a text of 8191 is kept, one of 8192 is dropped.
constexpr std::size_t TextLimit = 8192;

// The attribute's value (names ignoring case), nullopt when absent.
std::optional<std::string> Attribute(const std::vector<std::string>& names,
                                     const std::vector<std::string>& values,
                                     std::string_view name) {
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (SameText(names[i], name)) {
            return values[i];
        }
    }
    return std::nullopt;
}

std::optional<std::string> LoadText(TDataFiles& files, std::string_view relative) {
    auto lines = files.LoadDataFile(relative);
    if (!lines) {
        return std::nullopt;
    }
    return JoinLines(*lines);
}

// True as soon as one family of the comma list has its configuration file. "A, B" looks for
// "Config\KS_B.cfg" first, then for "Config\KS_A.cfg". Empty names are passed over, so an empty
// list gives false.
bool FamiliesAvailable(TDataFiles& files, std::string_view families) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= families.size()) {
        // The min turns "no more commas" into the end of the text. With npos itself, the step to
        // comma + 1 would wrap to 0 and the loop would never end.
        const std::size_t comma = std::min(families.find(',', start), families.size());
        names.emplace_back(TrimText(families.substr(start, comma - start)));
        start = comma + 1;
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!it->empty() && files.DataFileExistsInRoots("Config\\KS_" + *it + ".cfg")) {
            return true;
        }
    }
    return false;
}

} // namespace

TTipsOfDay::TTipsOfDay(std::function<int(int)> random) : m_random(std::move(random)) {}

// False only when the file could not be loaded; m_tips and m_listMade are then untouched, so the
// next request tries again. A file with another root element still gives true, with an empty list.
bool TTipsOfDay::ReadTips() {
    const std::optional<std::string> text = LoadText(DataFiles(), TipsFile);
    if (!text) {
        return false;
    }
    m_tips.clear();
    // Set before parsing, so a broken or empty list is not parsed again at each request.
    m_listMade = true;
    TXmlCursor p{*text};
    try {
        SkipXmlBlanks(p);
        if (!SameText(ReadXmlTagName(p), "daytips")) {
            return true;
        }
        (void)ReadXmlTagEnd(p);
        for (;;) {
            SkipXmlBlanks(p);
            if (!SameText(ReadXmlTagName(p), "tip")) {
                break;
            }
            std::vector<std::string> names;
            std::vector<std::string> values;
            const bool empty = ReadXmlTagEnd(p, &names, &values);
            const auto id = Attribute(names, values, "id");
            // A tip without an id ends the whole list, while an id that is no number becomes -1
            // and drops just that tip further down.
            if (!id) {
                break;
            }
            std::string tipText;
            if (!empty) {
                // The content is taken as raw text, so tags inside a tip stay in it: "Use
                // <b>F1</b>" is kept as written. Without a closing tag the tip takes the rest of
                // the file.
                const std::size_t close = FindText(p.text, "</tip", p.pos);
                const std::size_t end = close == std::string_view::npos ? p.text.size() : close;
                tipText = std::string(p.text.substr(p.pos, end - p.pos));
                p.pos = end;
                SkipXmlText(p);
                (void)ReadXmlTagName(p);
                (void)ReadXmlTagEnd(p);
            }
            TTipOfADayInfo tip;
            tip.id = TryStrToInt32(*id).value_or(-1);
            const auto level = Attribute(names, values, "level");
            // A missing level counts as 0, an unreadable one as 1.
            tip.level = level ? TryStrToInt32(*level).value_or(1) : 0;
            tip.group = Attribute(names, values, "group").value_or("General");
            // A tip without this attribute is open to every version; one that has it must contain
            // "standalone", in that exact case.
            if (const auto version = Attribute(names, values, "KSversion")) {
                tip.excluded = version->find("standalone") == std::string::npos;
            }
            if (const auto families = Attribute(names, values, "CPUfamilies");
                families && !tip.excluded) {
                tip.excluded = !FamiliesAvailable(DataFiles(), *families);
            }
            tip.text = std::move(tipText);
            const bool known = std::any_of(m_tips.begin(), m_tips.end(),
                                           [&](const TTipOfADayInfo& t) { return t.id == tip.id; });
            // Of several tips with one id the first one kept wins, since statistics are matched by
            // id alone. Excluded tips do enter the list, which preserves their counts when the
            // statistics are written.
            if (tip.id < 0 || known || tip.text.empty() || tip.text.size() >= TextLimit) {
                continue;
            }
            m_tips.push_back(std::move(tip));
        }
    } catch (const std::runtime_error&) {
        // A broken file keeps the tips read before the fault.
    }
    return true;
}

// Needs m_tips filled first: counts are laid over the tips already there, and ids unknown to the
// list are ignored. If an id occurs twice, the later entry wins.
void TTipsOfDay::ReadStatistics() {
    const std::optional<std::string> text = LoadText(DataFiles(), StatisticsFile);
    if (!text) {
        return;
    }
    TXmlCursor p{*text};
    try {
        SkipXmlBlanks(p);
        if (!SameText(ReadXmlTagName(p), "tips_statistics")) {
            return;
        }
        (void)ReadXmlTagEnd(p);
        for (;;) {
            SkipXmlBlanks(p);
            if (!SameText(ReadXmlTagName(p), "tip")) {
                return;
            }
            std::vector<std::string> names;
            std::vector<std::string> values;
            if (!ReadXmlTagEnd(p, &names, &values)) {
                SkipXmlElement(p, "tip", true);
            }
            const auto id = Attribute(names, values, "id");
            const int number = id ? TryStrToInt32(*id).value_or(-1) : -1;
            const auto used = Attribute(names, values, "used");
            for (TTipOfADayInfo& tip : m_tips) {
                if (number >= 0 && tip.id == number) {
                    tip.used = used ? TryStrToInt32(*used).value_or(0) : 0;
                }
            }
        }
    } catch (const std::runtime_error&) {
        // Statistics only weigh the choice; a broken file counts as far as it was read.
    }
}

// Rewrites the whole file from m_tips, so counts of ids no longer in the tips file disappear here.
void TTipsOfDay::WriteStatistics() const {
    std::vector<std::string> lines = {"<tips_statistics>"};
    for (auto it = m_tips.rbegin(); it != m_tips.rend(); ++it) {
        if (it->id >= 0) {
            lines.push_back("<tip id=\"" + std::to_string(it->id) + "\" used=\"" +
                            std::to_string(it->used) + "\"/>");
        }
    }
    lines.emplace_back("</tips_statistics>");
    // Written at every start while the splash is up, so it is not flushed: it is still replaced
    // whole, and a power loss at worst shows a tip once more.
    (void)SaveTextWithRetry(JoinLines(lines),
                            ResolveUnderRoot(DataFiles().UserRoot(), StatisticsFile), false, true,
                            TDurability::Unflushed);
}

std::string TTipsOfDay::GetTipOfTheDay() {
    // A list already made with no current tip means there was nothing to show, and the empty text
    // is returned without reading again.
    if (!m_current.empty() || m_listMade) {
        return m_current;
    }
    if (!ReadTips()) {
        return {};
    }
    if (m_tips.empty()) {
        return {};
    }
    ReadStatistics();
    std::stable_sort(m_tips.begin(), m_tips.end(),
                     [](const TTipOfADayInfo& a, const TTipOfADayInfo& b) {
                         if (a.excluded != b.excluded) {
                             return !a.excluded;
                         }
                         // Two excluded tips must compare as equal whatever their scores; the
                         // stable sort then leaves them in file order behind the usable ones.
                         return !a.excluded && a.Score() < b.Score();
                     });
    // Excluded tips sort last, so an excluded first tip means that none is usable.
    if (m_tips.front().excluded) {
        return {};
    }
    std::size_t end = 1;
    while (end < m_tips.size() && !m_tips[end].excluded &&
           m_tips[end].Score() <= m_tips.front().Score()) {
        ++end;
    }
    const int n = static_cast<int>(end) - 1;
    const int index = n == 0 ? 0 : m_random(10 * n) / 10;
    TTipOfADayInfo& chosen = m_tips[static_cast<std::size_t>(index)];
    m_current = chosen.group + "=" + chosen.text;
    // chosen refers into m_tips, so WriteStatistics below sees the new count.
    ++chosen.used;
    // With level 3 and count 5 the increment gives a score of 9, so the count goes back to 5.
    if (chosen.Score() > ScoreLimit) {
        --chosen.used;
    } else if (m_tips.size() >= 2 && chosen.Score() < m_tips[1].Score()) {
        // Lifts a tip far behind the others to the count of the second one: with levels of 0 and
        // counts 0 and 5, the first goes to 1 and then straight to 5. Otherwise it would be the
        // sole candidate several times running.
        chosen.used = std::max(chosen.used, m_tips[1].used);
    }
    WriteStatistics();
    return m_current;
}

std::string TTipsOfDay::GetTipOfTheDayHtml() const {
    if (m_current.empty()) {
        return {};
    }
    // The first "=" separates group and text, so the text may hold more of them: "General=Set a=b"
    // gives "General" and "Set a=b".
    const std::size_t eq = m_current.find('=');
    return "<html><b><u>Tip of the day:</u></b> <small>(" + m_current.substr(0, eq) + ")</small> " +
           m_current.substr(eq + 1);
}

// Each attempt reads both files again and counts as a display in the statistics, even when its tip
// is rejected. If all attempts give the previous tip, that one stays current.
void TTipsOfDay::NextTipOfTheDay() {
    const std::string previous = m_current;
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_current.clear();
        m_tips.clear();
        // Without this reset GetTipOfTheDay would return the cleared m_current at once.
        m_listMade = false;
        if (GetTipOfTheDay() != previous) {
            return;
        }
    }
}

} // namespace ds
