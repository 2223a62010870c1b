#pragma once
// The plug-in host: the announcements in the installation's "Config\KS\plugins\" folder name
// libraries that are loaded each into a thread of its own, handed the application object and,
// at shut-down, asked until they agree to be unloaded. Problems go to the Errors window as
// warnings of the group "Plug-in Diagnostics"; the main window owns the host.

#include "shell/i_ks_application.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IClock;

// The library's exports, bound by name.
using TInitPluginFn = const char* (*)();
using TRunPluginFn = void (*)(IKSApplication* application, std::uintptr_t window);
using TDllCanUnloadFn = std::uint32_t (*)();

// Where the host's messages go; called on the main thread only.
class IPluginReport {
public:
    virtual ~IPluginReport();
    // A warning (kind flags 0x404) of the group "Plug-in Diagnostics"; false when there is no
    // Errors window.
    virtual bool AddWarning(std::string_view text) = 0;
    // A message box with the style ERROR.
    virtual void ShowError(std::string_view text) = 0;
};

inline constexpr std::string_view PluginDiagnosticsGroup = "Plug-in Diagnostics";

// What an announcement or a descriptor names: tags before "KS_Plugin" are ignored, a later tag
// replaces an earlier one.
struct TPluginTags {
    std::string module;
    std::string plugin;
    std::optional<std::string> version;
};
// Throws the XML reader's errors, with the line, for a broken text.
[[nodiscard]] TPluginTags ReadPluginTags(std::string_view text);
// The version a plug-in asks for is served when "1.00" compares greater or equal as text,
// ignoring case ("0.9", "1.0" yes; "1.01", "10.0", "2" no).
[[nodiscard]] bool PluginVersionAccepted(std::string_view version);

// How long and how often the stop asks a plug-in whether it may be unloaded.
constexpr std::int64_t PluginUnloadPollMs = 50;
constexpr std::int64_t PluginUnloadLimitMs = 5000;

class TPluginHost final {
public:
    // pluginsFolder: the installation's plug-ins folder, native, with a trailing separator.
    TPluginHost(IKSApplication& application, IPluginReport& report, IClock& clock,
                std::string pluginsFolder);
    ~TPluginHost();
    TPluginHost(const TPluginHost&) = delete;
    TPluginHost& operator=(const TPluginHost&) = delete;

    // Starts a thread for every announcement "*.xml" of the folder; loadAnnouncement gives a
    // file's text by its name (the data roots, user root first), nothing when it cannot be read.
    void Discover(
        const std::function<std::optional<std::string>(const std::string& name)>& loadAnnouncement);
    // Starts one plug-in from its announcement's text; name is the file's name for messages.
    void Start(std::string_view announcement, std::string_view name);
    // On the main thread: hands the messages of the plug-in threads on.
    void DeliverReports();
    // Called on the reporting thread each time a message is queued, so the main thread hands it
    // on without polling for it; nullptr for none.
    void SetReportWake(std::function<void()> wake);
    // Asks each plug-in until it agrees (every PluginUnloadPollMs, letting events through) and
    // unloads it; one that does not agree within PluginUnloadLimitMs stays loaded and is
    // reported. refuseWaitingCalls runs first: a plug-in waiting for the main thread must not
    // wait through the stop.
    void Stop(const std::function<void()>& refuseWaitingCalls,
              const std::function<void()>& letEventsThrough);
    [[nodiscard]] std::size_t Count() const { return m_plugins.size(); }
    // Every plug-in thread has ended or returned from runPlugin; WaitUntilSettled blocks until
    // then (never on the main thread while a plug-in may wait for it).
    [[nodiscard]] bool Settled() const;
    void WaitUntilSettled() const;

private:
    struct TPlugin;

    void Execute(const std::shared_ptr<TPlugin>& plugin);
    // The answer of dllCanUnload (0 when none is loaded or it threw); 0 resumes the thread.
    std::uint8_t QueryUnload(TPlugin& plugin);
    void EndThread(const std::shared_ptr<TPlugin>& plugin);
    // From any thread: queued for DeliverReports. A box only when there is no Errors window.
    void Report(std::string text, bool boxWithoutErrorWindow);

    IKSApplication& m_application;
    IPluginReport& m_report;
    IClock& m_clock;
    std::string m_folder;
    std::vector<std::shared_ptr<TPlugin>> m_plugins;
    std::mutex m_reportMutex;
    std::vector<std::pair<std::string, bool>> m_reports;
    std::function<void()> m_reportWake;
};

} // namespace ds
