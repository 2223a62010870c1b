#include "debugger/ui/registers_win.h"

#include "debugger/registers_presenter.h"

#include "support/recording_responder.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

class TBrokenTextAccess final : public IRegisterAccess {
public:
    [[nodiscard]] bool IsTargetHalted() const override { return true; }
    [[nodiscard]] std::optional<std::string> RegistersText() override { return text; }
    bool SetRegisters(std::string_view) override { return true; }
    std::string text;
};

// A register text that breaks its grammar after one-bit parts were read tells the user what is
// wrong; the registers read before it stay shown and no flag box stands for the broken one.
TEST(RegistersWin, ABrokenRegisterTextIsReportedAndItsFlagsLeftOut) {
    for (const char* text : {"A:8=1;CCR:8(C:1,Z:1)=1", "CCR:8(C:1,Z:1)=1"}) {
        SCOPED_TRACE(text);
        test::TRecordingResponder messages;
        TBrokenTextAccess access;
        access.text = text;
        TRegistersWin window(access, nullptr);
        EXPECT_NO_THROW(window.RefreshRegisters());
        EXPECT_EQ(messages.texts, std::vector<std::string>{"Sub-registers of \"CCR\" has another "
                                                           "width than the register"});
        EXPECT_EQ(window.Presenter().Flags().size(), 0U);
        for (std::size_t flag = 0; flag < TRegistersPresenter::MaxFlags; ++flag) {
            EXPECT_FALSE(window.FlagBox(flag)->isVisibleTo(&window)) << flag;
        }
    }
}

} // namespace
} // namespace ds
