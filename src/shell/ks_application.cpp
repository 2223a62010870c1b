/*
 * Serves the studio's automation interface: clients ask for the identity text, the project list, a
 * project to be opened or the program to close, and register sinks for events. Client calls pass
 * through OnMainThread, which turns a refused call or a standard exception into E_FAIL. The Notify
 * methods and QueryClosing go the other way, from the program to the sinks. They use m_sinks and
 * m_projects without a lock, so they belong on the same main thread. Only the project list has its
 * own mutex, since a client holding it calls it directly.
 */
#include "shell/ks_application.h"

#include "platform/main_thread_calls.h"

#include <algorithm>
#include <exception>

namespace ds {

IKSApplicationHost::~IKSApplicationHost() = default;

namespace {

// Decimal references, which the system's own XML reader decodes, for the characters that would
// end or break an attribute.
std::string AttributeText(std::string_view text) {
    // One pass over the input, so the ampersand of a reference just written is not escaped again:
    // a<b becomes a&#60;b.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "&#34;";
            break;
        case '&':
            out += "&#38;";
            break;
        case '<':
            out += "&#60;";
            break;
        case '>':
            out += "&#62;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A non-empty text gets a leading blank, so "beta" gives " beta"; an empty one leaves the
// attribute empty.
std::string InfoText(std::string_view info) {
    return info.empty() ? std::string() : " " + AttributeText(info);
}

// The top bit of a result marks failure: E_FAIL has it set, S_OK and other success codes such as 1
// do not.
bool Failed(THResult result) {
    return (result & 0x80000000U) != 0;
}

} // namespace

std::string KSApplicationId(const TKSApplicationIdInfo& info) {
    constexpr std::string_view line = "\r\n   ";
    std::string id = "<KS>";
    id += line;
    id += "<product name=\"Dadarev Studio\" version=\"" + AttributeText(info.productVersion) +
          "\" info=\"" + InfoText(info.productInfo) + "\"/ >";
    id += line;
    id += "<ide name=\"Dadarev Studio IDE Stand-alone\" version=\"" +
          AttributeText(info.ideVersion) + "\" info=\"" + InfoText(info.versionInfo) + "\"/>";
    id += line;
    id += "<KS_API version=\"" + std::string(KSApiVersion) + "\"/>";
    id += "\r\n</KS>";
    return id;
}

// With two projects, 0 and 1 are valid; 2 or -1 gives E_FAIL and leaves project null. The caller
// gets a shared reference, so the project outlives its removal from the list.
THResult TKSProjectList::item(std::int32_t index, std::shared_ptr<IKSProject>& project) {
    project.reset();
    const std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_projects.size()) {
        return E_FAIL;
    }
    project = m_projects[static_cast<std::size_t>(index)];
    return S_OK;
}

THResult TKSProjectList::count(std::int32_t& value) {
    const std::lock_guard lock(m_mutex);
    value = static_cast<std::int32_t>(m_projects.size());
    return S_OK;
}

void TKSProjectList::Add(std::shared_ptr<IKSProject> project) {
    const std::lock_guard lock(m_mutex);
    // One entry per project: a project loaded again (reverted, reloaded) is listed once.
    if (std::find(m_projects.begin(), m_projects.end(), project) == m_projects.end()) {
        m_projects.push_back(std::move(project));
    }
}

// Compares addresses only and never dereferences project; one that is not listed changes nothing.
void TKSProjectList::Remove(const IKSProject* project) {
    const std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_projects.begin(), m_projects.end(),
                                 [&](const auto& entry) { return entry.get() == project; });
    if (it != m_projects.end()) {
        m_projects.erase(it);
    }
}

TKSApplication::TKSApplication(IKSApplicationHost& host, IMainThreadCalls& calls)
    : m_host(host), m_calls(calls) {}

TKSApplication::~TKSApplication() = default;

// The work captures its caller's locals by reference and result is read right after Run, so Run
// must not return while the work is still pending.
THResult TKSApplication::OnMainThread(const std::function<THResult()>& work) {
    THResult result = E_FAIL;
    try {
        if (!m_calls.Run([&] { result = work(); })) {
            return E_FAIL;
        }
    } catch (const std::exception&) {
        // The automation edge: the client gets a failure code, not the exception.
        return E_FAIL;
    }
    return result;
}

THResult TKSApplication::close() {
    return OnMainThread([this] {
        m_host.PostClose();
        return S_OK;
    });
}

THResult TKSApplication::openProject(std::string_view filePath,
                                     std::shared_ptr<IKSProject>& project) {
    project.reset();
    const std::string file(filePath);
    return OnMainThread([&] { return m_host.OpenProjectFile(file) ? S_OK : E_FAIL; });
}

THResult TKSApplication::ID(std::string& value) {
    // Filled on the main thread and handed over afterwards, so value ends up empty when the call
    // fails, not with its old content.
    std::string id;
    const THResult result = OnMainThread([&] {
        id = KSApplicationId(m_host.IdInfo());
        return S_OK;
    });
    value = std::move(id);
    return result;
}

THResult TKSApplication::projects(std::shared_ptr<IKSProjectList>& projects) {
    // Stays null, with S_OK, until the first project has been opened, because NotifyProjectOpened
    // creates the list.
    std::shared_ptr<IKSProjectList> list;
    const THResult result = OnMainThread([&] {
        list = m_projects;
        return S_OK;
    });
    projects = std::move(list);
    return result;
}

THResult TKSApplication::setEventHandler(std::shared_ptr<IKSApplicationEvents> handler) {
    return OnMainThread([&] {
        // Neither null nor a repeated handler is rejected: the loops over the sinks skip null, and
        // a handler registered twice is told twice.
        m_sinks.push_back(std::move(handler));
        return S_OK;
    });
}

void TKSApplication::NotifyProjectOpened(const std::shared_ptr<IKSProject>& project) {
    if (!project) {
        return;
    }
    if (!m_projects) {
        m_projects = std::make_shared<TKSProjectList>();
    }
    // Listed before anyone is told, so a sink that asks for the projects already finds the new
    // one.
    m_projects->Add(project);
    // A copy: a sink may register another while it is told.
    const std::vector<std::shared_ptr<IKSApplicationEvents>> sinks = m_sinks;
    for (const auto& sink : sinks) {
        try {
            if (sink) {
                sink->projectOpened(*project);
            }
        } catch (const std::exception&) {
            // A client's failure is its own; the others are still told.
        }
    }
    if (onProjectOpened) {
        onProjectOpened(*project);
    }
}

void TKSApplication::NotifyProjectClosed(const IKSProject* project) {
    // Told before the removal: the list may hold the last reference, and the project must still
    // exist during the callback.
    if (onProjectClosed) {
        onProjectClosed(project);
    }
    if (m_projects) {
        m_projects->Remove(project);
    }
}

// Every sink is asked, even after one has refused. The answer starts as S_OK, so a sink that
// leaves it untouched agrees to the closing.
bool TKSApplication::QueryClosing() {
    bool canClose = true;
    const std::vector<std::shared_ptr<IKSApplicationEvents>> sinks = m_sinks;
    for (const auto& sink : sinks) {
        if (!sink) {
            continue;
        }
        THResult answer = S_OK;
        try {
            sink->queryClosing(answer);
        } catch (const std::exception&) {
            continue; // a sink that failed has no say
        }
        if (Failed(answer)) {
            canClose = false;
        }
    }
    return canClose;
}

void TKSApplication::NotifyClosing() {
    std::vector<std::shared_ptr<IKSApplicationEvents>> sinks;
    // Emptying m_sinks first means that a sink registering another from closing() cannot disturb
    // this loop.
    sinks.swap(m_sinks);
    for (auto& sink : sinks) {
        try {
            if (sink) {
                sink->closing();
            }
        } catch (const std::exception&) {
            // Closing goes on whatever a client does.
        }
        // Drops this reference before the next sink is told, also when closing() threw.
        sink.reset();
    }
    m_projects.reset();
}

} // namespace ds
