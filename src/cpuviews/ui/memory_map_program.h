#pragma once
// The program's Memory Map window: made on first use, freed when closed, its place and display
// mode kept in the desktop's section "MemoryMap" while the program runs.

#include "cpuviews/memory_map_section.h"
#include "shell/ui/arranged_window.h"

#include <memory>

namespace ds {

class TKS_MainPanel;
class TMemoryMapWin;
class TShellServices;

class TMemoryMapProgram final : public IMemoryMapPlace {
public:
    TMemoryMapProgram(TShellServices& services, TKS_MainPanel& mainWindow);
    ~TMemoryMapProgram() override;
    TMemoryMapProgram(const TMemoryMapProgram&) = delete;
    TMemoryMapProgram& operator=(const TMemoryMapProgram&) = delete;

    // Refreshes the open window.
    void Update();
    // The open window, nullptr when closed.
    [[nodiscard]] TMemoryMapWin* Window() const { return m_window.get(); }
    [[nodiscard]] TMemoryMapSettings& Settings() { return m_settings; }

    [[nodiscard]] bool WindowExists() const override { return m_window != nullptr; }
    [[nodiscard]] TRect WindowBounds() const override;
    // Makes the window at the remembered place when needed, shows it and brings it forward.
    void ShowWindow() override;
    void CloseWindow() override;

private:
    TShellServices& m_services;
    TKS_MainPanel& m_mainWindow;
    TMemoryMapSettings m_settings;
    std::unique_ptr<TMemoryMapWin> m_window;
    TMemoryMapSection m_section;
    // On the project panel's bounds in the default arrangement.
    TArrangedWindow m_arranged;
};

} // namespace ds
