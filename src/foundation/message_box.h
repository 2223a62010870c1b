#pragma once
// The message box service: every question, warning and error the system shows goes through
// ShowMessageBox with a 16-bit flags word (kind bits 0-4, button bits 6-12, bit 13 focus on
// No/Cancel). The answer comes from the installed responder (headless by default).

#include "foundation/i_message_responder.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ds {

using TMsgFlags = std::uint16_t;

// Flag bits.
constexpr TMsgFlags MsgKindInformation = 0x0001;
constexpr TMsgFlags MsgKindConfirmation = 0x0002;
constexpr TMsgFlags MsgKindQuestion = 0x0004;
constexpr TMsgFlags MsgKindWarning = 0x0008;
constexpr TMsgFlags MsgKindError = 0x0010;
constexpr TMsgFlags MsgKindInternalError = 0x0020;
constexpr TMsgFlags MsgButtonOk = 0x0040;
constexpr TMsgFlags MsgButtonCancel = 0x0080;
constexpr TMsgFlags MsgButtonYes = 0x0100;
constexpr TMsgFlags MsgButtonNo = 0x0200;
constexpr TMsgFlags MsgButtonYesToAll = 0x0400;
constexpr TMsgFlags MsgButtonNoToAll = 0x0800;
constexpr TMsgFlags MsgButtonIgnore = 0x1000;
constexpr TMsgFlags MsgFocusNo = 0x2000;

// The named styles of the template language.
constexpr TMsgFlags INFO = 0x0041;
constexpr TMsgFlags YN_CNFRM = 0x0304;
constexpr TMsgFlags YNC_CNFRM = 0x0384;
constexpr TMsgFlags YN_CNFRM_N = 0x2304;
constexpr TMsgFlags YNC_CNFRM_N = 0x2384;
constexpr TMsgFlags WARN = 0x0048;
constexpr TMsgFlags ERROR = 0x0050;
constexpr TMsgFlags C_ERROR = 0x0090;
constexpr TMsgFlags INTERNAL_ERROR = 0x0060;

// The lowest set bit among bits 0-4; none of them gives InternalError.
TMsgKind MessageKind(TMsgFlags flags) noexcept;

// "Information", "Confirmation", "Question", "Warning", "Error", "Internal Error".
std::string_view MessageKindName(TMsgKind kind) noexcept;

// The request the service would hand to the responder for these arguments, the "Internal
// error: " prefix included. Exposed so that a responder's tests need no service round trip.
TMessageRequest BuildMessageRequest(TMsgFlags flags, std::string_view text, bool terminating);

// True when the request offers the button of that modal result.
[[nodiscard]] bool Offers(const TMessageRequest& request, int result);

// Shows the text and returns the modal result. A question closed without a button answers
// Cancel, or No where No is offered and Cancel is not.
int ShowMessageBox(TMsgFlags flags, std::string_view text);

// As ShowMessageBox, but a question closed without a button answers closedAnswer: for the few
// questions where the usual reading of a close would throw the user's work away.
int ShowMessageBoxClosedAs(TMsgFlags flags, std::string_view text, int closedAnswer);

// As ShowMessageBox with a check box under the text when checkState is given; the check box
// starts in *checkState and its final state is written back whatever the answer. On the
// terminating path no check box is shown and *checkState is left as it was.
int ShowMessageBoxEx(TMsgFlags flags, std::string_view text, std::string_view checkCaption,
                     bool* checkState);

// How a caught exception is shown to the user: a std::runtime_error carries text the user is
// meant to read and is shown with userStyle; any other exception is a fault of the program and is
// shown as an Internal Error, so that it is not mistaken for a fault of the user's input.
struct TCaughtError {
    TMsgFlags style = INTERNAL_ERROR;
    std::string text;
};
[[nodiscard]] TCaughtError DescribeCaughtError(const std::exception& error,
                                               TMsgFlags userStyle = ERROR);
// Also for an exception of no standard type, and for an empty pointer: both are described as an
// exception of an unknown type.
[[nodiscard]] TCaughtError DescribeCaughtError(const std::exception_ptr& error,
                                               TMsgFlags userStyle = ERROR);

// Shows a caught exception as DescribeCaughtError describes it and returns the modal result.
int ShowCaughtError(const std::exception& error, TMsgFlags userStyle = ERROR);
int ShowCaughtError(const std::exception_ptr& error, TMsgFlags userStyle = ERROR);

// The flags word of one of the nine named styles (exact case), else 0.
TMsgFlags MessageStyleByName(std::string_view name) noexcept;

// "OK", "Cancel", "Ignore", "Yes", "No", "NoToAll", "YesToAll", or "undef".
std::string_view ModalResultName(int result) noexcept;

// Installs the responder the service asks from now on and returns the previous one; nullptr
// reinstalls the built-in batch responder. The responder is not owned.
IMessageResponder* SetMessageResponder(IMessageResponder* responder) noexcept;

// Set by the shell once the application's main loop has been told to end: questions then go
// to the system message box form.
void SetApplicationTerminating(bool terminating) noexcept;

// Installs a responder for the life of the scope (tests, batch commands).
class TMessageResponderScope final {
public:
    explicit TMessageResponderScope(IMessageResponder& responder) noexcept;
    ~TMessageResponderScope();
    TMessageResponderScope(const TMessageResponderScope&) = delete;
    TMessageResponderScope& operator=(const TMessageResponderScope&) = delete;

private:
    IMessageResponder* m_previous;
};

} // namespace ds
