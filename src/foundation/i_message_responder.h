#pragma once
// The answering side of the message box service. The service decides kind, text, buttons and
// focus from the flags word; a responder only shows the question and returns the answer. The
// desktop installs a dialog; batch runs and tests use the headless responder.

#include <cstdint>
#include <string>
#include <vector>

namespace ds {

// Modal results: the same numbers the system message box answers with. ModalNone is what a
// responder returns when the user closed the question without pressing a button.
constexpr int ModalNone = 0;
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;
constexpr int ModalIgnore = 5;
constexpr int ModalYes = 6;
constexpr int ModalNo = 7;
constexpr int ModalNoToAll = 9;
constexpr int ModalYesToAll = 10;

// Kind of a message: the lowest set kind bit of the flags word, or InternalError.
enum class TMsgKind : std::uint8_t {
    Information = 0,
    Confirmation = 1,
    Question = 2,
    Warning = 3,
    Error = 4,
    InternalError = 5,
};

// Dialog type of the standard message dialog for a kind.
enum class TMsgDialogType : std::uint8_t { Information, Confirmation, Warning, Error };

// One question as the service hands it to a responder.
struct TMessageRequest {
    TMsgKind kind = TMsgKind::InternalError;
    TMsgDialogType dialogType = TMsgDialogType::Error;
    std::string text;
    // Offered buttons as modal results, in the dialog's fixed order (Yes, No, OK, Cancel,
    // Ignore, No to All, Yes to All).
    std::vector<int> buttons;
    // The button that has the focus and answers Enter; ModalNone when no button is offered.
    int defaultButton = ModalNone;
    // True on the terminating path: the system message box with its own caption and type
    // word (kind icon ORed with the button set) instead of the standard dialog.
    bool systemBox = false;
    std::string caption; // empty for the standard dialog, which uses its own caption
    unsigned systemType = 0;
    bool hasCheck = false;
    std::string checkCaption;
    bool checkState = false;
};

struct TMessageAnswer {
    int result = ModalNone;  // a modal result of an offered button, or ModalNone (dismissed)
    bool checkState = false; // final state of the check box when the request had one
};

class IMessageResponder {
public:
    virtual ~IMessageResponder();
    virtual TMessageAnswer Respond(const TMessageRequest& request) = 0;
};

} // namespace ds
