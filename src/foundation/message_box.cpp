#include "foundation/message_box.h"

#include "foundation/headless_responder.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

IMessageResponder::~IMessageResponder() = default;

namespace {

constexpr std::string_view InternalErrorPrefix = "Internal error: ";
constexpr std::string_view UnknownExceptionText = "An exception of an unknown type was raised.";

struct TKindInfo {
    std::string_view name;
    TMsgDialogType dialogType;
    unsigned systemValue; // icon (and for the confirmation kinds a Yes/No set) of the system box
};

constexpr std::array<TKindInfo, 6> KindTable = {{
    {"Information", TMsgDialogType::Information, 0x40},
    {"Confirmation", TMsgDialogType::Confirmation, 0x14},
    {"Question", TMsgDialogType::Confirmation, 0x24},
    {"Warning", TMsgDialogType::Warning, 0x30},
    {"Error", TMsgDialogType::Error, 0x10},
    {"Internal Error", TMsgDialogType::Error, 0x10},
}};

struct TButtonInfo {
    TMsgFlags bit;
    int result;
    unsigned systemValue; // 0 OK set, 3 Yes/No/Cancel set, 4 Yes/No set
};

// In the dialog's fixed button order, which is not the bit order.
constexpr std::array<TButtonInfo, 7> ButtonTable = {{
    {MsgButtonYes, ModalYes, 4},
    {MsgButtonNo, ModalNo, 4},
    {MsgButtonOk, ModalOk, 0},
    {MsgButtonCancel, ModalCancel, 3},
    {MsgButtonIgnore, ModalIgnore, 0},
    {MsgButtonNoToAll, ModalNoToAll, 4},
    {MsgButtonYesToAll, ModalYesToAll, 4},
}};

struct TStyleName {
    std::string_view name;
    TMsgFlags flags;
};

constexpr std::array<TStyleName, 9> StyleTable = {{
    {"INFO", INFO},
    {"YN_CNFRM", YN_CNFRM},
    {"YNC_CNFRM", YNC_CNFRM},
    {"YN_CNFRM_N", YN_CNFRM_N},
    {"YNC_CNFRM_N", YNC_CNFRM_N},
    {"WARN", WARN},
    {"ERROR", ERROR},
    {"C_ERROR", C_ERROR},
    {"INTERNAL_ERROR", INTERNAL_ERROR},
}};

IMessageResponder* s_responder = nullptr;
bool s_terminating = false;

IMessageResponder& Responder() {
    if (s_responder != nullptr) {
        return *s_responder;
    }
    static THeadlessResponder batch;
    return batch;
}

// The buttons of the system message box for an ORed button value. Cancel together with a
// Yes/No button gives 7, which names no set of the system box; it offers Yes/No/Cancel then,
// so that no offered answer is lost.
std::vector<int> SystemBoxButtons(unsigned value) {
    if (value == 0) {
        return {ModalOk};
    }
    if (value == 4) {
        return {ModalYes, ModalNo};
    }
    return {ModalYes, ModalNo, ModalCancel};
}

int DialogDefaultButton(const TMessageRequest& request, bool focusNo) {
    if (focusNo) {
        // The first of No and Cancel in the dialog's order: No wins when both are there.
        for (const int b : request.buttons) {
            if (b == ModalNo || b == ModalCancel) {
                return b;
            }
        }
    }
    if (Offers(request, ModalOk)) {
        return ModalOk;
    }
    if (Offers(request, ModalYes)) {
        return ModalYes;
    }
    return request.buttons.empty() ? ModalNone : request.buttons.front();
}

// A question closed without pressing a button (Escape, the close box). Where No is offered and
// Cancel is not, the answer is No: the callers of a Yes/No question test for those two answers
// only, and a Cancel they never offered would take a branch they did not plan (a test for "not
// No" would read it as Yes). A close never answers Yes.
int DismissedResult(const TMessageRequest& request) {
    if (!Offers(request, ModalCancel) && Offers(request, ModalNo)) {
        return ModalNo;
    }
    return ModalCancel;
}

} // namespace

TMsgKind MessageKind(TMsgFlags flags) noexcept {
    for (unsigned bit = 0; bit <= 4; ++bit) {
        if ((flags & (1u << bit)) != 0) {
            return static_cast<TMsgKind>(bit);
        }
    }
    return TMsgKind::InternalError;
}

std::string_view MessageKindName(TMsgKind kind) noexcept {
    return KindTable[static_cast<std::size_t>(kind)].name;
}

bool Offers(const TMessageRequest& request, int result) {
    return std::find(request.buttons.begin(), request.buttons.end(), result) !=
           request.buttons.end();
}

TMessageRequest BuildMessageRequest(TMsgFlags flags, std::string_view text, bool terminating) {
    TMessageRequest r;
    r.kind = MessageKind(flags);
    const TKindInfo& kind = KindTable[static_cast<std::size_t>(r.kind)];
    r.dialogType = kind.dialogType;
    // An internal error always starts with the prefix, and never carries it twice.
    if (r.kind == TMsgKind::InternalError && !text.starts_with(InternalErrorPrefix)) {
        r.text = InternalErrorPrefix;
    }
    r.text += text;
    unsigned buttonValue = 0;
    for (const TButtonInfo& b : ButtonTable) {
        if ((flags & b.bit) == 0) {
            continue;
        }
        r.buttons.push_back(b.result);
        buttonValue |= b.systemValue;
    }
    if (terminating) {
        r.systemBox = true;
        r.caption = "Dadarev Studio ";
        r.caption += kind.name;
        r.systemType = kind.systemValue | buttonValue;
        r.buttons = SystemBoxButtons(buttonValue);
        r.defaultButton = r.buttons.front();
        return r;
    }
    r.defaultButton = DialogDefaultButton(r, (flags & MsgFocusNo) != 0);
    return r;
}

int ShowMessageBox(TMsgFlags flags, std::string_view text) {
    return ShowMessageBoxEx(flags, text, {}, nullptr);
}

int ShowMessageBoxEx(TMsgFlags flags, std::string_view text, std::string_view checkCaption,
                     bool* checkState) {
    TMessageRequest request = BuildMessageRequest(flags, text, s_terminating);
    if (checkState != nullptr && !request.systemBox) {
        request.hasCheck = true;
        request.checkCaption = checkCaption;
        request.checkState = *checkState;
    }
    const TMessageAnswer answer = Responder().Respond(request);
    if (request.hasCheck) {
        *checkState = answer.checkState;
    }
    return answer.result == ModalNone ? DismissedResult(request) : answer.result;
}

int ShowMessageBoxClosedAs(TMsgFlags flags, std::string_view text, int closedAnswer) {
    const TMessageAnswer answer =
        Responder().Respond(BuildMessageRequest(flags, text, s_terminating));
    return answer.result == ModalNone ? closedAnswer : answer.result;
}

TCaughtError DescribeCaughtError(const std::exception& error, TMsgFlags userStyle) {
    if (dynamic_cast<const std::runtime_error*>(&error) != nullptr) {
        return {userStyle, error.what()};
    }
    return {INTERNAL_ERROR, error.what()};
}

TCaughtError DescribeCaughtError(const std::exception_ptr& error, TMsgFlags userStyle) {
    if (!error) {
        return {INTERNAL_ERROR, std::string(UnknownExceptionText)};
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return DescribeCaughtError(caught, userStyle);
    } catch (...) {
        return {INTERNAL_ERROR, std::string(UnknownExceptionText)};
    }
}

int ShowCaughtError(const std::exception& error, TMsgFlags userStyle) {
    const TCaughtError shown = DescribeCaughtError(error, userStyle);
    return ShowMessageBox(shown.style, shown.text);
}

int ShowCaughtError(const std::exception_ptr& error, TMsgFlags userStyle) {
    const TCaughtError shown = DescribeCaughtError(error, userStyle);
    return ShowMessageBox(shown.style, shown.text);
}

TMsgFlags MessageStyleByName(std::string_view name) noexcept {
    for (const TStyleName& s : StyleTable) {
        if (s.name == name) {
            return s.flags;
        }
    }
    return 0;
}

std::string_view ModalResultName(int result) noexcept {
    switch (result) {
    case ModalOk:
        return "OK";
    case ModalCancel:
        return "Cancel";
    case ModalIgnore:
        return "Ignore";
    case ModalYes:
        return "Yes";
    case ModalNo:
        return "No";
    case ModalNoToAll:
        return "NoToAll";
    case ModalYesToAll:
        return "YesToAll";
    default:
        return "undef";
    }
}

IMessageResponder* SetMessageResponder(IMessageResponder* responder) noexcept {
    IMessageResponder* previous = s_responder;
    s_responder = responder;
    return previous;
}

void SetApplicationTerminating(bool terminating) noexcept {
    s_terminating = terminating;
}

TMessageResponderScope::TMessageResponderScope(IMessageResponder& responder) noexcept
    : m_previous(SetMessageResponder(&responder)) {}

TMessageResponderScope::~TMessageResponderScope() {
    SetMessageResponder(m_previous);
}

} // namespace ds
