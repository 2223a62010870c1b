/*
 * Lets an automation client query and steer a project through calls that answer with result codes.
 * Each request that needs the project goes through OnMainThread, which runs it on the main thread
 * and reaches the project by a shared link that can outlive it. Answers about the project and its
 * nodes are built as XML text, with an object type translated into a mask of node lists. A node is
 * handed out as a reference holding only list and id. Saving and closing are posted to the shell,
 * so their success means that the command was queued.
 */
#include "project/project_automation.h"

#include "foundation/ks_sts.h"
#include "foundation/xml_reader.h"
#include "items/i_shell.h"
#include "platform/main_thread_calls.h"
#include "project/comp.h"
#include "project/program.h"
#include "project/project.h"

#include <charconv>
#include <exception>
#include <functional>

namespace ds {

IKSProject::~IKSProject() = default;

// Bit n of the result stands for node list n. otCPU and otBEAN together give 0x4 | 0x10 = 0x14,
// which are lists 2 and 4. otANY is compared as a whole value and gives lists 0 to 16; a type with
// no known flag gives 0, which selects no list.
std::uint32_t ProjectObjectListMask(std::uint32_t objectType) {
    if (objectType == otANY) {
        return 0x1FFFF;
    }
    static constexpr std::pair<std::uint32_t, std::uint32_t> Masks[] = {
        {otFOLDER, 0x1},     {otCONFIG, 0x2},      {otCPU, 0x4},    {otBEAN, 0x10},
        {otUSR_PROG, 0x800}, {otGEN_PROG, 0x1000}, {otDOC, 0x8000}, {otKSSL_MODULE, 0x100},
    };
    std::uint32_t mask = 0;
    for (const auto& [type, lists] : Masks) {
        if ((objectType & type) != 0) {
            mask |= lists;
        }
    }
    return mask;
}

namespace {

// Runs work for the project on the main thread. E_FAIL when the project has ended, the call was
// refused or the work threw: a client gets an answer, never an exception.
THResult OnMainThread(const std::shared_ptr<TProjectLink>& link,
                      const std::function<THResult(TProject&)>& work) {
    // Stays E_FAIL unless the work really ran, which covers a link whose project is gone.
    THResult result = E_FAIL;
    try {
        const bool ran = MainThreadCalls().Run([&] {
            // Tested inside the call, on the main thread, right before use; a test made on the
            // client's thread could be out of date by the time the work runs.
            if (link->project != nullptr) {
                result = work(*link->project);
            }
        });
        return ran ? result : E_FAIL;
    } catch (const std::exception&) {
        return E_FAIL;
    }
}

bool IsCurrentProject(const TProject& project) {
    return CurrentStatus() == &project.Status();
}

// A decimal number, or 0 for any other text.
std::int32_t ParseNodeId(std::string_view text) {
    // from_chars does not accept a leading plus sign, so it is taken off first: "+12" gives 12.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number. "12a" stops before the end and gives 0, as does a number
    // too large for 32 bits. Callers take 0 as no id.
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A node handed to a client: found again by list and id at every call, so a node deleted in the
// meantime answers E_FAIL instead of being reached after it was freed.
class TProjectObjectReference final : public IKSProjectObject {
public:
    TProjectObjectReference(std::shared_ptr<TProjectLink> link, int list, std::int32_t id)
        : m_link(std::move(link)), m_list(list), m_id(id) {}

    THResult info(std::string_view filter, std::string& out) override {
        out.clear();
        return OnNode([&](TPrjNode& node) { return node.info(filter, out); });
    }
    THResult setEventHandler(std::shared_ptr<IKSProjectObjectEvents> handler) override {
        return OnNode([&](TPrjNode& node) { return node.setEventHandler(handler); });
    }
    THResult ID(std::string& out) override {
        out.clear();
        return OnNode([&](TPrjNode& node) { return node.ID(out); });
    }
    THResult content(std::string_view filter, std::string& out) override {
        out.clear();
        return OnNode([&](TPrjNode& node) { return node.content(filter, out); });
    }

private:
    // The node is used only while work runs on the main thread and no pointer to it is kept. Only
    // the given list is searched, so the same id in another list is not taken.
    THResult OnNode(const std::function<THResult(TPrjNode&)>& work) const {
        return OnMainThread(m_link, [&](TProject& project) {
            for (const auto& node : project.NodeList(m_list)) {
                if (node->GetId() == m_id) {
                    return work(*node);
                }
            }
            return E_FAIL;
        });
    }

    std::shared_ptr<TProjectLink> m_link;
    int m_list;
    std::int32_t m_id;
};

// The value is written as character references, so quotes or angle brackets in a name cannot end
// the attribute. The attribute name is written as it stands.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendXmlCharRefs(out, value);
    out += '"';
}

} // namespace

std::string ProjectIdXml(const TProject& project) {
    std::string out = "<KSproject>\r\n   <ID";
    AppendAttribute(out, "name", project.GetName() + ".ks");
    AppendAttribute(out, "path", project.GetProjectDir());
    out += "/> \r\n</KSproject>";
    return XmlRefsPerCodePoint(out);
}

std::string ProjectContentXml(const TProject& project, std::uint32_t objectType) {
    const std::uint32_t mask = ProjectObjectListMask(objectType);
    std::string out = "<KSproject>\r\n";
    // The return type keeps the list a reference; a plain auto would try to copy the list with its
    // nodes.
    const auto nodes = [&](TNodeKind kind) -> const auto& {
        return project.NodeList(static_cast<int>(kind));
    };
    const auto selected = [&](TNodeKind kind) {
        // The kind's number is also its bit in the mask, so these numbers and the table in
        // ProjectObjectListMask have to agree.
        return (mask & (1U << static_cast<unsigned>(kind))) != 0;
    };
    const auto namedLines = [&](TNodeKind kind, std::string_view tag, std::string_view idName) {
        if (!selected(kind)) {
            return;
        }
        for (const auto& node : nodes(kind)) {
            // The main program is left out of the listing, whichever list it stands in.
            if (dynamic_cast<const TMainProgram*>(node.get()) != nullptr) {
                continue;
            }
            out += '<';
            out += tag;
            AppendAttribute(out, idName, std::to_string(node->GetId()));
            AppendAttribute(out, "name", node->GetName());
            out += "/>\r\n";
        }
    };
    const auto beanLines = [&](TNodeKind kind, std::string_view tag) {
        if (!selected(kind)) {
            return;
        }
        for (const auto& node : nodes(kind)) {
            const auto* comp = dynamic_cast<const TComp*>(node.get());
            if (comp == nullptr) {
                continue;
            }
            out += '<';
            out += tag;
            AppendAttribute(out, "id", std::to_string(comp->CompNumb()));
            AppendAttribute(out, "name", comp->GetDeviceName());
            AppendAttribute(out, "beantype", comp->GetTypeName());
            AppendAttribute(out, "icon", comp->IconName());
            out += "/>\r\n";
        }
    };
    // The order of the calls fixes the order in the text; the bits in objectType only decide which
    // groups appear.
    namedLines(TNodeKind::Folder, "UserFolder", "id");
    beanLines(TNodeKind::CpuBean, "CPU");
    namedLines(TNodeKind::Configuration, "Config", "id");
    beanLines(TNodeKind::Bean, "Bean");
    namedLines(TNodeKind::ProgramModule, "Program", "prjObjId");
    namedLines(TNodeKind::Documentation, "Doc", "prjObjId");
    out += "</KSproject>\r\n";
    return XmlRefsPerCodePoint(out);
}

TProjectAutomation::TProjectAutomation(std::shared_ptr<TProjectLink> link)
    : m_link(std::move(link)) {}

THResult TProjectAutomation::close(std::int32_t saveProject) {
    return OnMainThread(m_link, [&](TProject& project) {
        // Only the current project may be closed this way: the posted commands act on the
        // project the main window shows.
        if (!IsCurrentProject(project)) {
            return E_FAIL;
        }
        // Save is posted before close, so the project is still open when the save command's turn
        // comes.
        if (saveProject != 0) {
            Shell().PostCommand(TShellCommand::SaveProject);
        }
        Shell().PostCommand(TShellCommand::CloseProject);
        return S_OK;
    });
}

THResult TProjectAutomation::save() {
    return OnMainThread(m_link, [&](TProject& project) {
        if (!IsCurrentProject(project)) {
            return E_FAIL;
        }
        Shell().PostCommand(TShellCommand::SaveProject);
        return S_OK;
    });
}

THResult TProjectAutomation::setEventHandler(std::shared_ptr<IKSProjectEvents> handler) {
    return OnMainThread(m_link,
                        [&](TProject& project) { return project.SetEventHandler(handler); });
}

THResult TProjectAutomation::ID(std::string& out) {
    out.clear();
    return OnMainThread(m_link, [&](TProject& project) {
        out = ProjectIdXml(project);
        return S_OK;
    });
}

THResult TProjectAutomation::generate(std::int32_t forceGen) {
    return OnMainThread(m_link,
                        [&](TProject& project) { return project.GenerateRequest(forceGen); });
}

THResult TProjectAutomation::content(std::uint32_t objectType, std::string& out) {
    out.clear();
    return OnMainThread(m_link, [&](TProject& project) {
        out = ProjectContentXml(project, objectType);
        return S_OK;
    });
}

THResult TProjectAutomation::activate() {
    return OnMainThread(m_link, [&](TProject& project) {
        Shell().ActivateProject(&project);
        // The main window selects a project's tab by its name: another project of that name
        // may stand first, and then this one did not become current.
        return IsCurrentProject(project) ? S_OK : E_FAIL;
    });
}

THResult TProjectAutomation::getProjectObject(std::uint32_t objectType, std::string_view id,
                                              std::shared_ptr<IKSProjectObject>& out) {
    // Cleared first, so an old reference cannot pass for the answer. An id that is not a number or
    // is not found gives S_OK with an empty out; the client has to test out as well as the result.
    out.reset();
    const std::int32_t number = ParseNodeId(id);
    if (number == 0) {
        return S_OK;
    }
    const std::uint32_t mask = ProjectObjectListMask(objectType);
    return OnMainThread(m_link, [&](TProject& project) {
        for (int list = 0; list < NodeListCount; ++list) {
            if ((mask & (1U << static_cast<unsigned>(list))) == 0) {
                continue;
            }
            const auto& nodes = project.NodeList(list);
            // Searched from the end, so of two nodes with the same id in a list the later one is
            // found. Among several selected lists the lowest list number wins.
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
                if ((*it)->GetId() == number) {
                    out = std::make_shared<TProjectObjectReference>(m_link, list, number);
                    return S_OK;
                }
            }
        }
        return S_OK;
    });
}

} // namespace ds
