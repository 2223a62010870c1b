#pragma once
// The display names of the program's tool windows in the window list. An undo step records the
// active window by one of these names and brings that window back by it; the Build command
// returns to the window it was started from the same way. Each name is written here only.

#include <string_view>

namespace ds {

inline constexpr std::string_view MainPanelWindowName = "Main Panel";
inline constexpr std::string_view ProjectPanelWindowName = "Project Panel";
inline constexpr std::string_view InspectorWindowName = "Inspector";
inline constexpr std::string_view BeansTableWindowName = "Table of Beans Settings";
inline constexpr std::string_view BeanSelectorWindowName = "Bean Selector";
inline constexpr std::string_view ErrorWindowName = "Error Window";
inline constexpr std::string_view TargetCpuWindowName = "Target CPU";
inline constexpr std::string_view CpuStructureWindowName = "CPU Structure";
inline constexpr std::string_view CpuParametersWindowName = "CPU Parameters Overview";
inline constexpr std::string_view CpuTypesWindowName = "CPU Types Overview";
inline constexpr std::string_view PeripheralInspectorWindowName = "Peripheral Initialization/Usage";
inline constexpr std::string_view ResourceMeterWindowName = "Resource Meter";
inline constexpr std::string_view MemoryMapWindowName = "Memory Map";
inline constexpr std::string_view BeansOverviewWindowName = "Beans Overview";
inline constexpr std::string_view EditorWindowName = "Editor";
inline constexpr std::string_view BreakpointsWindowName = "Breakpoints";
inline constexpr std::string_view WatchListWindowName = "Watch List";
inline constexpr std::string_view MemoryDumpWindowName = "Memory Dump";
inline constexpr std::string_view InterruptVectorsWindowName = "Interrupt Vector Table";
inline constexpr std::string_view CpuRegistersWindowName = "CPU Registers";
inline constexpr std::string_view BrowserWindowName = "Browser";
inline constexpr std::string_view PdfSearchWindowName = "PDF Search";
inline constexpr std::string_view HelpWindowName = "Help";

} // namespace ds
