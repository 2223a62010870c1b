#pragma once
// The peripheral names editor's logic: the target CPU's devices listed by type, each with its
// current name, database name and hint; renames and hints reach the CPU model as each edit is
// left; a name that another device already has, or that is another device's database name, is
// refused with a question; Cancel first restores an edit that was not applied. The dialog owns
// it; the caller undoes the applied changes when the dialog ends with Cancel.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
struct TKS_Sts;

enum class TResType : std::uint8_t {
    All = 0,
    Pins = 1,
    IoPins = 2,
    IoPorts = 3,
    Timers = 4,
    Watchdogs = 5,
    Converters = 6,
    Communication = 7,
    ExternInterrupts = 8
};

class IEdResView {
public:
    virtual ~IEdResView();
    virtual void SetCaption(std::string_view caption) = 0;
    // Sorted entries and the selected one (-1: none).
    virtual void ShowEntries(const std::vector<std::string>& entries, int selected) = 0;
    virtual void ShowFields(std::string_view newName, bool nameEnabled,
                            std::string_view defaultName, std::string_view hint) = 0;
    virtual void SetListHint(std::string_view hint) = 0;
    virtual void FocusNewName() = 0;
    // The text of one entry, which follows the name as it is typed.
    virtual void ShowEntryText(int index, std::string_view text) = 0;
};

class TEdResPresenter final {
public:
    TEdResPresenter(IEdResView& view, TCpu* cpu, std::string_view cpuBeanName, const TKS_Sts& sts);

    void SelectType(TResType type);
    void SelectEntry(int index);
    // The user's edits, applied when the edit is left (and by OK).
    void SetNameText(std::string_view text);
    void SetHintText(std::string_view text) { m_hintText = text; }
    [[nodiscard]] bool ValidateNewName();
    void NewNameExit();
    void NewHintExit();
    void CopyDefault();
    void RestoreAllDefaults();
    // ok: the dialog may close; otherwise an unapplied edit is restored first and it stays open.
    [[nodiscard]] bool CloseQuery(bool ok);
    // The list's hint for the entry under the mouse: its name and its device hint; empty below
    // the last entry.
    [[nodiscard]] std::string EntryHint(int index) const;
    // The help topic "CPUperipherals".
    static void Help();

    // The selected device's pins stand out in the Target CPU window, when it shows the package.
    std::function<void(std::string_view device)> highlightDevice;

    [[nodiscard]] bool Frozen() const { return m_frozen; }
    [[nodiscard]] const std::vector<std::string>& Entries() const { return m_entries; }
    [[nodiscard]] const std::string& NameText() const { return m_nameText; }
    [[nodiscard]] const std::string& HintText() const { return m_hintText; }
    [[nodiscard]] const std::string& CurrentName() const { return m_currentName; }

private:
    [[nodiscard]] std::vector<std::string> Devices(TResType type) const;
    void Fill();
    void ShowSelection();
    // The selected entry shows the name being edited.
    void EntryFollowsName();
    void Rebuild();

    IEdResView& m_view;
    TCpu* m_cpu;
    const TKS_Sts& m_sts;
    bool m_frozen;
    TResType m_type = TResType::All;
    std::vector<std::string> m_currentNames;
    std::vector<std::string> m_defaultNames;
    std::vector<std::string> m_entries;
    int m_selected = -1;
    std::string m_currentName;
    std::string m_currentHint;
    std::string m_nameText;
    std::string m_hintText;
    bool m_nameEnabled = false;
};

} // namespace ds
