#pragma once
// What the string-list and bitmap items ask of the windows that edit or show their values
// outside the inspector: the string list editor and the picture viewer. The inspector unit
// implements it; TNullExternalEditors serves headless runs and tests: it edits nothing and
// shows nothing.

#include <string>
#include <vector>

namespace ds {

struct TBitmap;

class IExternalEditors {
public:
    virtual ~IExternalEditors();
    // Edits the lines in the string list editor; true when the user confirmed a change.
    virtual bool EditStringList(std::vector<std::string>& lines, bool acceptNonPrintChars) = 0;
    // Shows the picture with its top left corner at the screen position.
    virtual void ShowPicture(const TBitmap& picture, int x, int y) = 0;
};

class TNullExternalEditors final : public IExternalEditors {
public:
    bool EditStringList(std::vector<std::string>&, bool) override { return false; }
    void ShowPicture(const TBitmap&, int, int) override {}
};

// The editors registered at start-up; the null ones until then. Tests replace them.
[[nodiscard]] IExternalEditors& ExternalEditors();
void SetExternalEditors(IExternalEditors* editors);

} // namespace ds
