#pragma once
// The Memory Dump window: the presenter's grid of target memory in a fixed-width font with the
// row addresses at the left, a scroll bar over the whole address space and the local menu
// ("&Set Address", "&Update", "&Data format", "Stay on &Top", "&Edit", "&Help"); and the
// "Dump Address" dialog. It lists itself in the window list while shown and tells its owner its
// bounds when it closes.

#include "debugger/memory_dump.h"

#include "debugger/ui/debug_tool_win.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QScrollBar;
class QTableWidget;

namespace ds {

class IDebugRunState;
class ITargetMemory;

// The "Dump Address" dialog: the confirmed address (checked against lowest and highest, the
// history updated), or nullopt when cancelled.
[[nodiscard]] std::optional<std::uint32_t> ExecuteDumpAddress(QWidget* parent,
                                                              std::vector<std::string>& history,
                                                              std::uint32_t lowest,
                                                              std::uint32_t highest);

class TDumpAddrDialog final : public QDialog {
    Q_OBJECT

public:
    TDumpAddrDialog(QWidget* parent, const std::vector<std::string>& history, std::uint32_t lowest,
                    std::uint32_t highest);
    [[nodiscard]] QComboBox* AddressBox() const { return m_address; }
    [[nodiscard]] std::optional<std::uint32_t> Address() const { return m_result; }
    void accept() override;

private:
    QComboBox* m_address;
    std::uint32_t m_lowest;
    std::uint32_t m_highest;
    std::optional<std::uint32_t> m_result;
};

class TDumpWin final : public TDebugToolWin, public IDumpView {
    Q_OBJECT

public:
    // The state, the run and the memory stay the caller's.
    TDumpWin(TDumpState& state, IDebugRunState& run, ITargetMemory& memory, std::uint64_t end,
             QWidget* parent);

    [[nodiscard]] TDumpPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTableWidget* Grid() const { return m_grid; }
    [[nodiscard]] QScrollBar* ScrollBar() const { return m_scroll; }
    [[nodiscard]] QMenu* LocalMenu() const { return m_menu; }
    void UpdateMenu();

    // IDumpView
    [[nodiscard]] int TextWidth(std::string_view text) const override;
    void SetCaption(std::string_view caption) override;
    void GridChanged() override;
    void ScrollBarChanged() override;

    QAction* setAddressAction = nullptr;
    QAction* updateAction = nullptr;
    QAction* byteAction = nullptr;
    QAction* charAction = nullptr;
    QAction* wordAction = nullptr;
    QAction* longAction = nullptr;
    QAction* stayOnTopAction = nullptr;
    QAction* editAction = nullptr;
    QAction* helpAction = nullptr;

    // "&Set Address": the dialog; a test replaces it.
    std::function<std::optional<std::uint32_t>(std::uint32_t lowest, std::uint32_t highest)>
        askAddress;
    // "&Edit": Evaluate/Modify on the expression, in hexadecimal or not, with item names.
    std::function<void(const std::string& expression, bool hex)> onEdit;
    // "Stay on &Top" toggled: the owner makes the window anew.
    std::function<void()> onStayOnTop;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    void UpdateEditEnabled();

    TDumpState& m_state;
    QTableWidget* m_grid;
    QScrollBar* m_scroll;
    QMenu* m_menu;
    TDumpPresenter m_presenter;
    bool m_scrolling = false;
};

} // namespace ds
