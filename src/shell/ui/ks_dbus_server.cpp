#include "shell/ui/ks_dbus_server.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "project/i_ks_project_events.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMetaType>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

namespace ds {

namespace {

constexpr char FailedError[] = "org.dadarev.Studio.Error.Failed";

bool IsFailure(THResult result) {
    return (result & 0x80000000U) != 0;
}

// Turns a project's events into the signals of its bus object; gone with the object, it tells
// nothing more.
class TProjectSignals final : public IKSProjectEvents {
public:
    explicit TProjectSignals(TKSDBusProject* target) : m_target(target) {}
    void activated(IKSProject&) override { Emit(&TKSDBusProject::activated); }
    void saved(IKSProject&) override { Emit(&TKSDBusProject::saved); }
    void queryClosing(IKSProject&, std::uint32_t&) override {}
    void closing(IKSProject&) override { Emit(&TKSDBusProject::closing); }
    void generated(IKSProject&, THResult success) override {
        if (m_target) {
            Q_EMIT m_target->generated(success);
        }
    }
    void objectAdded(IKSProject&) override { Emit(&TKSDBusProject::objectAdded); }
    void objectDeleted(IKSProject&) override { Emit(&TKSDBusProject::objectDeleted); }
    void changed(IKSProject&) override { Emit(&TKSDBusProject::changed); }
    void queryGenerate(IKSProject&, std::uint32_t&) override {}

private:
    void Emit(void (TKSDBusProject::*signal)()) {
        if (m_target) {
            Q_EMIT(m_target->*signal)();
        }
    }

    QPointer<TKSDBusProject> m_target;
};

// A bus client is a program, not a user at the screen: while its call runs, each question is
// answered by the call itself, Cancel where offered, else No, so that nothing is discarded or
// done that nobody agreed to; whatever the call would have told a user is kept for its reply.
class TBusCallResponder final : public IMessageResponder {
public:
    TMessageAnswer Respond(const TMessageRequest& request) override {
        const auto offers = [&request](int button) {
            return std::find(request.buttons.begin(), request.buttons.end(), button) !=
                   request.buttons.end();
        };
        TMessageAnswer answer;
        answer.checkState = request.checkState;
        answer.result = request.defaultButton;
        for (const int decline : {ModalCancel, ModalNo}) {
            if (offers(decline)) {
                answer.result = decline;
                m_asked = true;
                break;
            }
        }
        if (!m_told.empty()) {
            m_told += "; ";
        }
        m_told += request.text;
        return answer;
    }
    [[nodiscard]] const std::string& Told() const { return m_told; }
    // A question was declined: the call did not do what it was asked.
    [[nodiscard]] bool Asked() const { return m_asked; }

private:
    std::string m_told;
    bool m_asked = false;
};

// False for a failed result, answering a bus call with the failure code and what the call
// would have told a user.
bool CallSucceeded(const QDBusContext& call, THResult result, const std::string& told = {}) {
    if (!IsFailure(result)) {
        return true;
    }
    if (call.calledFromDBus()) {
        QString text =
            QStringLiteral("The call failed (0x%1)").arg(result, 8, 16, QLatin1Char('0'));
        if (!told.empty()) {
            text += QStringLiteral(": ") + ToQString(told);
        }
        call.sendErrorReply(QString::fromLatin1(FailedError), text);
    }
    return false;
}

// The questions of one bus call go to its own responder; a call that had to decline one fails
// with the question in its error reply.
class TUnattendedCall final {
public:
    explicit TUnattendedCall(const QDBusContext& call) : m_call(call), m_scope(m_responder) {}

    // Answers the call: false, with the error reply sent, for a failure or a declined question.
    bool Succeeded(THResult result) const {
        if (m_responder.Asked() && !IsFailure(result)) {
            result = E_FAIL;
        }
        return CallSucceeded(m_call, result, m_responder.Told());
    }
    bool Failed(const std::string& why) const {
        const std::string told = m_responder.Told();
        return CallSucceeded(m_call, E_FAIL, told.empty() ? why : why + "; " + told);
    }

private:
    const QDBusContext& m_call;
    TBusCallResponder m_responder;
    TMessageResponderScope m_scope;
};

// What a refused close or save of a project means.
constexpr char NotCurrentText[] = "The project is not the current project; activate it first";

} // namespace

TKSDBusServer::TKSDBusServer(TKSApplication& application, QObject* parent)
    : QObject(parent), m_application(application) {}

TKSDBusServer::~TKSDBusServer() {
    m_projects.clear();
    m_closed.clear();
    if (m_registered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QStringLiteral("/Application"));
        bus.unregisterService(QString::fromLatin1(DBusServiceName));
    }
}

bool TKSDBusServer::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    // The signal's argument type must be known before the object is exported.
    qRegisterMetaType<QDBusObjectPath>();
    if (!bus.registerObject(QStringLiteral("/Application"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        return false;
    }
    if (!bus.registerService(QString::fromLatin1(DBusServiceName))) {
        bus.unregisterObject(QStringLiteral("/Application"));
        return false;
    }
    m_registered = true;
    return true;
}

void TKSDBusServer::ProjectOpened(IKSProject& project) {
    if (!m_registered || m_projects.count(&project) != 0) {
        return;
    }
    // The project list holds the shared object; find it there to keep it with the bus object.
    std::shared_ptr<IKSProjectList> list;
    std::int32_t count = 0;
    if (m_application.projects(list) != S_OK || !list || list->count(count) != S_OK) {
        return;
    }
    std::shared_ptr<IKSProject> shared;
    for (std::int32_t i = count - 1; i >= 0; --i) {
        std::shared_ptr<IKSProject> item;
        if (list->item(i, item) == S_OK && item.get() == &project) {
            shared = item;
            break;
        }
    }
    if (!shared) {
        return;
    }
    const QString path = QStringLiteral("/Project/%1").arg(m_nextProject++);
    auto object = std::make_unique<TKSDBusProject>(shared, path, closeProjectNow);
    QDBusConnection::sessionBus().registerObject(
        path, object.get(), QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    (void)shared->setEventHandler(std::make_shared<TProjectSignals>(object.get()));
    m_projects[&project] = std::move(object);
    Q_EMIT projectOpened(QDBusObjectPath(path));
}

void TKSDBusServer::ProjectClosed(const IKSProject* project) {
    const auto it = m_projects.find(project);
    if (it == m_projects.end()) {
        return;
    }
    QDBusConnection::sessionBus().unregisterObject(it->second->Path());
    m_closed.push_back(std::move(it->second));
    m_projects.erase(it);
    QTimer::singleShot(0, this, [this] { m_closed.clear(); });
}

bool TKSDBusServer::Succeeded(THResult result) {
    return CallSucceeded(*this, result);
}

void TKSDBusServer::close() {
    const TUnattendedCall unattended(*this);
    if (!closeNow) {
        (void)unattended.Succeeded(m_application.close());
        return;
    }
    // The close question runs inside the call: a refusal (a modified project, a client's veto)
    // is the reply and the program stays.
    if (!closeNow()) {
        (void)unattended.Failed("The program did not close");
        return;
    }
    (void)unattended.Succeeded(S_OK);
}

void TKSDBusServer::openProject(const QString& filePath) {
    std::shared_ptr<IKSProject> project;
    const TUnattendedCall unattended(*this);
    (void)unattended.Succeeded(m_application.openProject(FromQString(filePath), project));
}

QString TKSDBusServer::ID() {
    std::string id;
    return Succeeded(m_application.ID(id)) ? ToQString(id) : QString();
}

QList<QDBusObjectPath> TKSDBusServer::projects() {
    QList<QDBusObjectPath> paths;
    std::shared_ptr<IKSProjectList> list;
    std::int32_t count = 0;
    if (m_application.projects(list) != S_OK || !list || list->count(count) != S_OK) {
        return paths;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::shared_ptr<IKSProject> item;
        if (list->item(i, item) != S_OK) {
            continue;
        }
        const auto it = m_projects.find(item.get());
        if (it != m_projects.end()) {
            paths.push_back(QDBusObjectPath(it->second->Path()));
        }
    }
    return paths;
}

TKSDBusProject::TKSDBusProject(std::shared_ptr<IKSProject> project, QString path,
                               const TCloseProjectNow& closeNow)
    : m_project(std::move(project)), m_path(std::move(path)), m_closeNow(closeNow) {}

TKSDBusProject::~TKSDBusProject() = default;

bool TKSDBusProject::Succeeded(THResult result) {
    return CallSucceeded(*this, result);
}

void TKSDBusProject::close(int saveProject) {
    const TUnattendedCall unattended(*this);
    // The save and the close question run inside the call: a declined question (a modified
    // project) is the reply, and the project stays open.
    if (m_closeNow) {
        const std::optional<bool> closed = m_closeNow(*m_project, saveProject != 0);
        if (!closed) {
            (void)unattended.Failed(NotCurrentText);
        } else if (!*closed) {
            (void)unattended.Failed("The project did not close");
        } else {
            (void)unattended.Succeeded(S_OK);
        }
        return;
    }
    const THResult result = m_project->close(saveProject);
    if (result == E_FAIL) {
        (void)unattended.Failed(NotCurrentText);
        return;
    }
    (void)unattended.Succeeded(result);
}

void TKSDBusProject::save() {
    const TUnattendedCall unattended(*this);
    const THResult result = m_project->save();
    if (result == E_FAIL) {
        (void)unattended.Failed(NotCurrentText);
        return;
    }
    (void)unattended.Succeeded(result);
}

QString TKSDBusProject::ID() {
    std::string id;
    return Succeeded(m_project->ID(id)) ? ToQString(id) : QString();
}

void TKSDBusProject::generate(bool forceGen) {
    const TUnattendedCall unattended(*this);
    (void)unattended.Succeeded(m_project->generate(forceGen ? 1 : 0));
}

QString TKSDBusProject::content(uint objectType) {
    std::string out;
    return Succeeded(m_project->content(objectType, out)) ? ToQString(out) : QString();
}

void TKSDBusProject::activate() {
    const TUnattendedCall unattended(*this);
    const THResult result = m_project->activate();
    if (result == E_FAIL) {
        (void)unattended.Failed("Another open project of the same name is shown instead");
        return;
    }
    (void)unattended.Succeeded(result);
}

} // namespace ds
