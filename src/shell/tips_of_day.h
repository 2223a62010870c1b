#pragma once
// The tips of the day: read from "Config\KS\tips.xml", chosen among the least shown ones with
// per-user display counts kept in "Config\KS\tips_statistics.xml" of the user data root. Used by
// the start panel and the About box; one object for the program.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TTipOfADayInfo {
    int id = -1;
    int used = 0;
    int level = 0;
    std::string group = "General";
    bool excluded = false;
    std::string text;
    [[nodiscard]] int Score() const noexcept { return level + used; }
};

class TTipsOfDay final {
public:
    // random(n) gives a number in 0 .. n - 1 (0 for n = 0). The files are read through the
    // program's data files layer of the moment: the model's start makes it anew after this
    // object is made.
    explicit TTipsOfDay(std::function<int(int)> random);

    // The current tip as group + "=" + text, chosen on first use; empty when there is none.
    [[nodiscard]] std::string GetTipOfTheDay();
    // The hint's HTML of the current tip; empty without one.
    [[nodiscard]] std::string GetTipOfTheDayHtml() const;
    // Chooses anew, up to 8 times, until the tip differs from the current one.
    void NextTipOfTheDay();
    // The list as last sorted (tests, statistics).
    [[nodiscard]] const std::vector<TTipOfADayInfo>& Tips() const noexcept { return m_tips; }

private:
    [[nodiscard]] bool ReadTips();
    void ReadStatistics();
    void WriteStatistics() const;

    std::function<int(int)> m_random;
    std::vector<TTipOfADayInfo> m_tips;
    bool m_listMade = false;
    std::string m_current;
};

} // namespace ds
