/*
 * Pins how a word of message flags becomes a dialog request and how the answer comes back to the
 * caller. ShowMessageBox and ShowMessageBoxEx hand their request to the installed responder, which
 * records it and replies with a scripted answer or, with none scripted, declines as a batch run
 * does. The fixture installs such a responder and collects its log lines; the ShowCaughtError test
 * installs a recording responder per row instead. The terminating flag is process-wide and has to
 * be reset by the test that sets it.
 */
#include "foundation/message_box.h"

#include "foundation/headless_responder.h"

#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace ds {
namespace {

// The members depend on their order. The scope comes after the responder it refers to and so ends
// first. The log string comes last, which means the responder may call its lambda only while a
// test body runs, not while the fixture is being built or torn down.
class MessageBox : public ::testing::Test {
protected:
    THeadlessResponder m_responder{[this](std::string_view line) { m_log += line; }};
    TMessageResponderScope m_scope{m_responder};
    std::string m_log;

    // Valid only after a box has been shown, because back() on an empty list is undefined.
    const TMessageRequest& Last() const { return m_responder.Requests().back(); }
};

struct StyleRow {
    const char* name;
    TMsgFlags flags;
    TMsgKind kind;
    TMsgDialogType dialogType;
    std::vector<int> buttons;
    int defaultButton;
};

TEST_F(MessageBox, NamedStylesGiveKindButtonsAndFocus) {
    // The flags combine a kind, buttons and a focus. INFO 0x0041 is kind 0x01 with OK 0x40, and
    // C_ERROR 0x0090 is kind 0x10 with Cancel 0x80. YN_CNFRM 0x0304 has kind 0x04 with Yes 0x100
    // and No 0x200; adding 0x2000 gives YN_CNFRM_N 0x2304, whose default moves from Yes to No.
    const StyleRow rows[] = {
        {"INFO", 0x0041, TMsgKind::Information, TMsgDialogType::Information, {ModalOk}, ModalOk},
        {"YN_CNFRM",
         0x0304,
         TMsgKind::Question,
         TMsgDialogType::Confirmation,
         {ModalYes, ModalNo},
         ModalYes},
        {"YNC_CNFRM",
         0x0384,
         TMsgKind::Question,
         TMsgDialogType::Confirmation,
         {ModalYes, ModalNo, ModalCancel},
         ModalYes},
        {"YN_CNFRM_N",
         0x2304,
         TMsgKind::Question,
         TMsgDialogType::Confirmation,
         {ModalYes, ModalNo},
         ModalNo},
        {"YNC_CNFRM_N",
         0x2384,
         TMsgKind::Question,
         TMsgDialogType::Confirmation,
         {ModalYes, ModalNo, ModalCancel},
         ModalNo},
        {"WARN", 0x0048, TMsgKind::Warning, TMsgDialogType::Warning, {ModalOk}, ModalOk},
        {"ERROR", 0x0050, TMsgKind::Error, TMsgDialogType::Error, {ModalOk}, ModalOk},
        {"C_ERROR", 0x0090, TMsgKind::Error, TMsgDialogType::Error, {ModalCancel}, ModalCancel},
        {"INTERNAL_ERROR",
         0x0060,
         TMsgKind::InternalError,
         TMsgDialogType::Error,
         {ModalOk},
         ModalOk},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageStyleByName(row.name), row.flags);
        ShowMessageBox(row.flags, "text");
        EXPECT_EQ(Last().kind, row.kind);
        EXPECT_EQ(Last().dialogType, row.dialogType);
        EXPECT_EQ(Last().buttons, row.buttons);
        EXPECT_EQ(Last().defaultButton, row.defaultButton);
        EXPECT_FALSE(Last().systemBox);
    }
    // Style names are matched with their case. An unknown name gives 0, which is no neutral style:
    // shown as it stands, it makes an internal error box without buttons.
    EXPECT_EQ(MessageStyleByName("ync_cnfrm_n"), 0);
    EXPECT_EQ(MessageStyleByName(""), 0);
}

TEST_F(MessageBox, KindIsLowestKindBitOrInternalError) {
    // When several kind bits are set the lowest one decides: 0x0018 holds 0x08 and 0x10 and is a
    // warning, while 0x001F comes down to 0x01, information. With no such bit, as in 0x0040, the
    // kind falls back to InternalError.
    EXPECT_EQ(MessageKind(0x0302), TMsgKind::Confirmation);
    EXPECT_EQ(MessageKind(0x001F), TMsgKind::Information);
    EXPECT_EQ(MessageKind(0x0018), TMsgKind::Warning);
    EXPECT_EQ(MessageKind(0x2B04), TMsgKind::Question);
    EXPECT_EQ(MessageKind(0x0040), TMsgKind::InternalError);
    EXPECT_EQ(MessageKind(0), TMsgKind::InternalError);
    EXPECT_EQ(MessageKindName(TMsgKind::InternalError), "Internal Error");
}

TEST_F(MessageBox, InternalErrorPrefixIsAddedOnce) {
    struct Row {
        const char* name;
        TMsgFlags flags;
        const char* text;
        const char* shown;
    };
    // The prefix goes with the resulting kind and not with a flag of its own, so 0x0040 without a
    // kind bit gets it too. It is recognised by exact case, which is why the lower-case text ends
    // up with two.
    const Row rows[] = {
        {"added", 0x0060, "x failed", "Internal error: x failed"},
        {"kept", 0x0060, "Internal error: x failed", "Internal error: x failed"},
        {"other_case_is_not_the_prefix", 0x0060, "internal error: x",
         "Internal error: internal error: x"},
        {"no_kind_bit", 0x0040, "x", "Internal error: x"},
        {"ordinary_kind_untouched", 0x0050, "x", "x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ShowMessageBox(row.flags, row.text);
        EXPECT_EQ(Last().text, row.shown);
    }
}

TEST_F(MessageBox, ReturnsScriptedAnswers) {
    m_responder.Script(ModalOk);
    EXPECT_EQ(ShowMessageBox(ERROR, "e"), ModalOk);
    m_responder.Script(ModalNoToAll);
    // 0x2B04 is YN_CNFRM_N plus 0x800, which adds the NoToAll button; the focus stays on No.
    EXPECT_EQ(ShowMessageBox(0x2B04, "q"), ModalNoToAll);
    EXPECT_EQ(Last().buttons, (std::vector<int>{ModalYes, ModalNo, ModalNoToAll}));
    EXPECT_EQ(Last().defaultButton, ModalNo);
}

TEST_F(MessageBox, ClosingWithoutButtonIsCancelOrNo) {
    struct Row {
        const char* name;
        TMsgFlags flags;
        int expected;
    };
    // ModalNone stands for a dialog closed without a button. It is turned into Cancel even where
    // the box has no such button, as for INFO; the box that offers No but no Cancel gives No.
    // Callers therefore do not get ModalNone back from these boxes.
    const Row rows[] = {
        {"yes_no_cancel", YNC_CNFRM, ModalCancel},
        {"yes_no", YN_CNFRM, ModalNo},
        {"ok_only", INFO, ModalCancel},
        {"no_buttons", 0x0000, ModalCancel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m_responder.Script(ModalNone);
        EXPECT_EQ(ShowMessageBox(row.flags, "q"), row.expected);
    }
}

TEST_F(MessageBox, CheckBoxStateGoesBothWays) {
    bool state = true;
    // The second argument is the check box state the responder hands back. The variable goes in as
    // true, is recorded that way in the request, and comes out as false.
    m_responder.Script(ModalNo, false);
    EXPECT_EQ(ShowMessageBoxEx(YN_CNFRM, "q", "Do not ask again", &state), ModalNo);
    EXPECT_TRUE(Last().hasCheck);
    EXPECT_EQ(Last().checkCaption, "Do not ask again");
    EXPECT_TRUE(Last().checkState);
    EXPECT_FALSE(state);

    // Closing the dialog still writes the check box back.
    m_responder.Script(ModalNone, true);
    EXPECT_EQ(ShowMessageBoxEx(YNC_CNFRM, "q", "Always ask", &state), ModalCancel);
    EXPECT_TRUE(state);

    ShowMessageBox(INFO, "plain");
    EXPECT_FALSE(Last().hasCheck);
}

TEST_F(MessageBox, TerminatingUsesSystemBox) {
    SetApplicationTerminating(true);
    bool state = true;
    m_responder.Script(ModalOk, false);
    EXPECT_EQ(ShowMessageBoxEx(WARN, "w", "Always ask", &state), ModalOk);
    // Reset before any check, since the flag would otherwise turn the boxes of later tests into
    // system boxes.
    SetApplicationTerminating(false);
    const TMessageRequest& r = Last();
    EXPECT_TRUE(r.systemBox);
    EXPECT_EQ(r.caption, "Dadarev Studio Warning");
    EXPECT_EQ(r.systemType, 0x30u);
    EXPECT_EQ(r.buttons, std::vector<int>{ModalOk});
    EXPECT_FALSE(r.hasCheck);
    // The scripted state was false, so a value still true shows that the variable was not written.
    EXPECT_TRUE(state) << "no check box on the terminating path";

    struct Row {
        const char* name;
        TMsgFlags flags;
        unsigned systemType;
        std::vector<int> buttons;
    };
    // The system box offers its own button sets: C_ERROR, which has just Cancel in the normal
    // dialog, gets Yes, No and Cancel, and flags of 0 get an OK button. The first button is the
    // default, so the focus on No in YNC_CNFRM_N has no effect here.
    const Row rows[] = {
        {"question_focus_no_ignored", YNC_CNFRM_N, 0x24 | 3 | 4, {ModalYes, ModalNo, ModalCancel}},
        {"confirmation_yes_no", 0x0302, 0x14 | 4, {ModalYes, ModalNo}},
        {"error_cancel", C_ERROR, 0x10 | 3, {ModalYes, ModalNo, ModalCancel}},
        {"no_flags_shows_ok", 0x0000, 0x10, {ModalOk}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The last argument asks for the system box directly, so these rows need neither the
        // process-wide flag nor a responder.
        const TMessageRequest q = BuildMessageRequest(row.flags, "t", true);
        EXPECT_EQ(q.systemType, row.systemType);
        EXPECT_EQ(q.buttons, row.buttons);
        EXPECT_EQ(q.defaultButton, row.buttons.front());
    }
}

// Nothing scripted is a batch run: it declines whatever it is asked, focus or not, so that a
// "Repeat?" never repeats for ever.
TEST_F(MessageBox, BatchDeclinesEveryQuestionAndLogs) {
    EXPECT_EQ(ShowMessageBox(YNC_CNFRM_N, "Save changes?"), ModalNo);
    EXPECT_EQ(ShowMessageBox(YN_CNFRM, "Repeat?"), ModalNo);
    EXPECT_EQ(ShowMessageBox(YNC_CNFRM, "Go on?"), ModalNo);
    // 0x01C0 offers Yes, OK and Cancel but no No, so declining means Cancel. It has no kind bit
    // either, so it is logged as an internal error.
    EXPECT_EQ(ShowMessageBox(0x01C0, "Retry?"), ModalCancel);
    EXPECT_EQ(ShowMessageBox(0x0060, "boom"), ModalOk);
    // With no button to choose, the log says "closed" while the caller gets Cancel.
    EXPECT_EQ(ShowMessageBox(0x0000, "boom"), ModalCancel);
    // One string collects the lines of all six calls in order. The doubled wording is the kind
    // name followed by the prefix that is part of the shown text.
    EXPECT_EQ(m_log, "Question: Save changes? [Yes/No/Cancel] -> No\n"
                     "Question: Repeat? [Yes/No] -> No\n"
                     "Question: Go on? [Yes/No/Cancel] -> No\n"
                     "Internal Error: Internal error: Retry? [Yes/OK/Cancel] -> Cancel\n"
                     "Internal Error: Internal error: boom [OK] -> OK\n"
                     "Internal Error: Internal error: boom [] -> closed\n");
}

// The style in userStyle takes effect for runtime errors only; kind and text say what the box must
// finally show, prefix included.
struct CaughtRow {
    const char* what;
    std::exception_ptr error;
    TMsgFlags userStyle;
    TMsgKind kind;
    std::string text;
};

// The one rule every command edge and the program's edge show a caught exception by: only a
// runtime error is the user's to read; a fault of the program says so.
TEST(CaughtError, RuntimeErrorIsTheUsersAnyOtherIsInternal) {
    // The class hierarchy decides: system_error derives from runtime_error and keeps the user's
    // style, while out_of_range derives from logic_error and becomes an internal error even when
    // WARN was asked for. The wording of system_error::what() belongs to the library, so the
    // expected text is taken from a second, equal object.
    const CaughtRow rows[] = {
        {"runtime_error", std::make_exception_ptr(std::runtime_error("Cannot open file \"a.ks\"")),
         ERROR, TMsgKind::Error, "Cannot open file \"a.ks\""},
        {"derived runtime error",
         std::make_exception_ptr(
             std::system_error(std::make_error_code(std::errc::io_error), "Disk")),
         ERROR, TMsgKind::Error,
         std::system_error(std::make_error_code(std::errc::io_error), "Disk").what()},
        {"logic_error", std::make_exception_ptr(std::logic_error("bad state")), ERROR,
         TMsgKind::InternalError, "Internal error: bad state"},
        {"out_of_range", std::make_exception_ptr(std::out_of_range("vector::at")), ERROR,
         TMsgKind::InternalError, "Internal error: vector::at"},
        {"runtime_error as a warning", std::make_exception_ptr(std::runtime_error("No index")),
         WARN, TMsgKind::Warning, "No index"},
        {"out_of_range as a warning", std::make_exception_ptr(std::out_of_range("vector::at")),
         WARN, TMsgKind::InternalError, "Internal error: vector::at"},
        {"no exception class", std::make_exception_ptr(42), ERROR, TMsgKind::InternalError,
         "Internal error: An exception of an unknown type was raised."},
        {"nothing caught", std::exception_ptr(), ERROR, TMsgKind::InternalError,
         "Internal error: An exception of an unknown type was raised."},
    };
    for (const CaughtRow& row : rows) {
        SCOPED_TRACE(row.what);
        test::TRecordingResponder boxes(ModalCancel);
        // One box is expected from the pointer call; a second entry is added below only if the
        // exception can also be caught as std::exception. The thrown 42 and the null pointer
        // therefore stay at one box.
        std::vector<std::string> texts{row.text};
        std::vector<TMsgKind> kinds{row.kind};
        EXPECT_EQ(ShowCaughtError(row.error, row.userStyle), ModalCancel);
        // A catch of std::exception hands the reference: it is shown alike.
        if (row.error) {
            // Guarded by the test for null, because rethrowing a null exception_ptr is undefined.
            try {
                std::rethrow_exception(row.error);
            } catch (const std::exception& error) {
                EXPECT_EQ(ShowCaughtError(error, row.userStyle), ModalCancel);
                texts.push_back(row.text);
                kinds.push_back(row.kind);
            } catch (...) {
                // No reference to hand: only the pointer shows it.
            }
        }
        // Comparing the whole lists also checks how many boxes were shown.
        EXPECT_EQ(boxes.texts, texts);
        EXPECT_EQ(boxes.kinds, kinds);
    }
}

TEST(ModalResult, Names) {
    struct Row {
        const char* name;
        int result;
        const char* text;
    };
    // The rows hold bare numbers, so each name is tied to the value itself; 0 and 3 have no name
    // and give "undef".
    const Row rows[] = {
        {"ok", 1, "OK"},
        {"cancel", 2, "Cancel"},
        {"ignore", 5, "Ignore"},
        {"yes", 6, "Yes"},
        {"no", 7, "No"},
        {"no_to_all", 9, "NoToAll"},
        {"yes_to_all", 10, "YesToAll"},
        {"three", 3, "undef"},
        {"zero", 0, "undef"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModalResultName(row.result), row.text);
    }
}

} // namespace
} // namespace ds
