#pragma once
// What the debugger asks of the Watch List window and its Watch Properties dialog: to open the
// list, to add a watch or evaluate an expression through the dialog, to delete every watch, and
// to follow the debug session at each view refresh. The program's window implements it;
// headless runs and tests use the null window, which never opens.

#include <string_view>

namespace ds {

class IWatchWindow {
public:
    virtual ~IWatchWindow();
    // Opens the list (at its kept bounds) or brings it to the front.
    virtual void ShowWatchWindow() = 0;
    // The dialog in its edit form on the expression; OK adds the watch to the opened list.
    virtual void AddWatchDialog(std::string_view expression) = 0;
    // Opens the list and adds a watch of the expression, without update or bus break, in the
    // remembered format.
    virtual void AddWatchExpression(std::string_view expression) = 0;
    // The dialog as Evaluate/Modify, in the remembered format.
    virtual void EvaluateModify(std::string_view expression) = 0;
    // The same in the format given, with the new value focused.
    virtual void ShowEvaluateModify(std::string_view expression, bool hex, bool memberNames) = 0;
    // Through the open list, else on the watches kept.
    virtual void DeleteAllWatches() = 0;
    virtual void SyncWatchWindow(bool sessionActive) = 0;
};

class TNullWatchWindow final : public IWatchWindow {
public:
    void ShowWatchWindow() override {}
    void AddWatchDialog(std::string_view) override {}
    void AddWatchExpression(std::string_view) override {}
    void EvaluateModify(std::string_view) override {}
    void ShowEvaluateModify(std::string_view, bool, bool) override {}
    void DeleteAllWatches() override {}
    void SyncWatchWindow(bool) override {}
};

} // namespace ds
