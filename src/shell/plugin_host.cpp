#include "shell/plugin_host.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/input_error.h"
#include "foundation/xml_reader.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/shared_library.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ds {

IPluginReport::~IPluginReport() = default;

struct TPluginHost::TPlugin {
    std::string path;
    std::string name;
    // Only the library's own name, as the announcement gave it.
    std::string module;
    std::mutex mutex;
    std::condition_variable wake;
    std::unique_ptr<TSharedLibrary> library;
    TInitPluginFn init = nullptr;
    TRunPluginFn run = nullptr;
    TDllCanUnloadFn canUnload = nullptr;
    bool resume = false;
    // The plug-in never agreed: its library stays loaded, its code may still run.
    bool keepLoaded = false;
    // The thread ended or returned from runPlugin.
    bool settled = false;
    std::thread thread;
};

namespace {

std::string AttributeValue(const std::vector<std::string>& names,
                           const std::vector<std::string>& values, std::string_view name) {
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        if (SameText(names[i], name)) {
            return values[i];
        }
    }
    return {};
}

} // namespace

TPluginTags ReadPluginTags(std::string_view text) {
    TPluginTags tags;
    TXmlCursor p{text, 0};
    bool opened = false;
    std::vector<std::string> names;
    std::vector<std::string> values;
    try {
        while (true) {
            SkipXmlText(p);
            if (p.AtEnd()) {
                break;
            }
            if (p.At("<?")) {
                // The XML declaration or a processing instruction names nothing here.
                const std::size_t end = text.find("?>", p.pos);
                p.pos = end == std::string_view::npos ? text.size() : end + 2;
                continue;
            }
            const std::size_t before = p.pos;
            const std::string tag = ReadXmlTagName(p);
            if (tag.empty()) {
                ++p.pos; // a "<" that starts no tag
                continue;
            }
            (void)ReadXmlTagEnd(p, &names, &values);
            if (p.pos == before) {
                break;
            }
            if (SameText(tag, "KS_Plugin")) {
                opened = true;
            } else if (!opened) {
                continue;
            } else if (SameText(tag, "Module")) {
                tags.module = AttributeValue(names, values, "name");
            } else if (SameText(tag, "Plugin")) {
                tags.plugin = AttributeValue(names, values, "name");
            } else if (SameText(tag, "KS_API")) {
                tags.version = AttributeValue(names, values, "version");
            }
        }
    } catch (const std::exception& error) {
        throw std::runtime_error("line " + std::to_string(XmlLineNumber(p)) + ": " + error.what());
    }
    return tags;
}

bool PluginVersionAccepted(std::string_view version) {
    return CompareText(KSApiVersion, version) >= 0;
}

TPluginHost::TPluginHost(IKSApplication& application, IPluginReport& report, IClock& clock,
                         std::string pluginsFolder)
    : m_application(application), m_report(report), m_clock(clock),
      m_folder(std::move(pluginsFolder)) {}

TPluginHost::~TPluginHost() {
    // A host that was not stopped still ends its threads; nothing waits for the main thread by
    // then.
    Stop([] {}, [] {});
}

void TPluginHost::Report(std::string text, bool boxWithoutErrorWindow) {
    const std::lock_guard lock(m_reportMutex);
    m_reports.emplace_back(std::move(text), boxWithoutErrorWindow);
    if (m_reportWake) {
        m_reportWake();
    }
}

void TPluginHost::SetReportWake(std::function<void()> wake) {
    // Under the lock: the wake being replaced never runs on another thread afterwards.
    const std::lock_guard lock(m_reportMutex);
    m_reportWake = std::move(wake);
}

void TPluginHost::DeliverReports() {
    std::vector<std::pair<std::string, bool>> reports;
    {
        const std::lock_guard lock(m_reportMutex);
        reports.swap(m_reports);
    }
    for (const auto& [text, box] : reports) {
        if (!m_report.AddWarning(text) && box) {
            m_report.ShowError(text);
        }
    }
}

void TPluginHost::Discover(
    const std::function<std::optional<std::string>(const std::string& name)>& loadAnnouncement) {
    std::vector<std::string> names;
    for (const TDirEntry& entry : ListDirectory(m_folder)) {
        if (!entry.isDirectory && MatchesMask(entry.name, "*.xml")) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (const std::optional<std::string> text = loadAnnouncement(name)) {
            Start(*text, name);
        }
    }
}

void TPluginHost::Start(std::string_view announcement, std::string_view name) {
    TPluginTags tags;
    try {
        tags = ReadPluginTags(announcement);
    } catch (const std::exception& error) {
        // A broken announcement names no library that could be trusted.
        Report(InputErrorText(m_folder + std::string(name), 0, error.what()), false);
        return;
    }
    auto plugin = std::make_shared<TPlugin>();
    plugin->module = tags.module;
    plugin->path = m_folder + tags.module;
    plugin->name = tags.plugin;
    m_plugins.push_back(plugin);
    plugin->thread = std::thread([this, plugin] {
        Execute(plugin);
        const std::lock_guard lock(plugin->mutex);
        plugin->settled = true;
        plugin->wake.notify_all();
    });
}

void TPluginHost::Execute(const std::shared_ptr<TPlugin>& plugin) {
    const std::string& path = plugin->path;
    // Only a library of the installation's own plug-ins folder that no other user may replace
    // is loaded: an announcement can come from the user's data root. The file checked is the
    // file loaded.
    if (!IsPlainFileName(plugin->module)) {
        Report("Could not load " + path, true);
        return;
    }
    {
        const std::lock_guard lock(plugin->mutex);
        plugin->library = TSharedLibrary::OpenTrusted(path);
        if (!plugin->library) {
            Report("Could not load " + path, true);
            return;
        }
        plugin->init = reinterpret_cast<TInitPluginFn>(plugin->library->Symbol("initPlugin"));
        plugin->run = reinterpret_cast<TRunPluginFn>(plugin->library->Symbol("runPlugin"));
        plugin->canUnload =
            reinterpret_cast<TDllCanUnloadFn>(plugin->library->Symbol("dllCanUnload"));
        if (plugin->init == nullptr || plugin->run == nullptr || plugin->canUnload == nullptr) {
            if (plugin->init == nullptr) {
                Report(path + " plugin is missing 'initPlugin' entry point", false);
            }
            if (plugin->run == nullptr) {
                Report(path + " plugin is missing 'runPlugin' entry point", false);
            }
            if (plugin->canUnload == nullptr) {
                Report(path + " plugin is missing 'dllCanUnload' function", false);
            }
            // The library did load: only a library that cannot be loaded at all is worth a box
            // when there is no Errors window.
            Report("Could not load " + path, false);
            plugin->library.reset();
            return;
        }
    }
    std::string descriptor;
    try {
        const char* text = plugin->init();
        descriptor = text == nullptr ? std::string() : std::string(text);
    } catch (...) {
        // The plug-in's own failure: reported, and the plug-in is refused below.
        Report("Error during initialization " + path, false);
        descriptor.clear();
    }
    bool accepted = false;
    if (!descriptor.empty()) {
        try {
            const TPluginTags tags = ReadPluginTags(descriptor);
            // A plug-in that names itself nowhere is not the one announced, even when the
            // announcement names none either.
            accepted = !tags.plugin.empty() && SameText(tags.plugin, plugin->name) &&
                       tags.version && PluginVersionAccepted(*tags.version);
        } catch (const std::exception&) {
            accepted = false; // a broken descriptor asks for nothing we serve
        }
    }
    if (!accepted) {
        Report("Plugin name or required COM API version mismatch " + path, false);
        const std::lock_guard lock(plugin->mutex);
        plugin->library.reset();
        return;
    }
    try {
        // No hidden application window exists here; the plug-in gets 0.
        plugin->run(&m_application, 0);
    } catch (...) {
        Report("Error during running " + path, false);
        EndThread(plugin);
        return;
    }
    {
        // The library stays loaded while objects or threads the plug-in made may still run.
        std::unique_lock lock(plugin->mutex);
        plugin->settled = true;
        plugin->wake.notify_all();
        plugin->wake.wait(lock, [&] { return plugin->resume; });
    }
    EndThread(plugin);
}

bool TPluginHost::Settled() const {
    return std::all_of(m_plugins.begin(), m_plugins.end(), [](const auto& plugin) {
        const std::lock_guard lock(plugin->mutex);
        return plugin->settled;
    });
}

void TPluginHost::WaitUntilSettled() const {
    for (const std::shared_ptr<TPlugin>& plugin : m_plugins) {
        std::unique_lock lock(plugin->mutex);
        plugin->wake.wait(lock, [&] { return plugin->settled; });
    }
}

void TPluginHost::EndThread(const std::shared_ptr<TPlugin>& plugin) {
    bool keep = false;
    {
        const std::lock_guard lock(plugin->mutex);
        keep = plugin->keepLoaded;
    }
    if (!keep) {
        (void)QueryUnload(*plugin);
    }
    const std::lock_guard lock(plugin->mutex);
    if (keep && plugin->library && !plugin->library->KeepLoaded()) {
        // The library could not be pinned: it is never closed, for code of the plug-in may
        // still run in threads of its own.
        (void)plugin->library.release();
        return;
    }
    plugin->library.reset();
}

std::uint8_t TPluginHost::QueryUnload(TPlugin& plugin) {
    const std::lock_guard lock(plugin.mutex);
    std::uint8_t answer = 0;
    if (plugin.library && plugin.canUnload != nullptr) {
        try {
            answer = static_cast<std::uint8_t>(plugin.canUnload() & 0xFFU);
        } catch (...) {
            Report("Error during unloading " + plugin.path, false);
            answer = 0;
        }
    }
    if (answer == 0) {
        plugin.resume = true;
        plugin.wake.notify_all();
    }
    return answer;
}

void TPluginHost::Stop(const std::function<void()>& refuseWaitingCalls,
                       const std::function<void()>& letEventsThrough) {
    if (m_plugins.empty()) {
        return;
    }
    refuseWaitingCalls();
    for (const std::shared_ptr<TPlugin>& plugin : m_plugins) {
        const std::int64_t start = m_clock.NowMs();
        while (QueryUnload(*plugin) != 0) {
            if (m_clock.NowMs() - start >= PluginUnloadLimitMs) {
                const std::lock_guard lock(plugin->mutex);
                plugin->keepLoaded = true;
                plugin->resume = true;
                plugin->wake.notify_all();
                Report("Error during unloading " + plugin->path, false);
                break;
            }
            letEventsThrough();
            DeliverReports();
            m_clock.SleepMs(PluginUnloadPollMs);
        }
        if (plugin->thread.joinable()) {
            plugin->thread.join();
        }
    }
    m_plugins.clear();
    DeliverReports();
}

} // namespace ds
