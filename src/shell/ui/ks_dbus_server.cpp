#include "shell/ui/ks_dbus_server.h"

#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "project/i_ks_project_events.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMetaType>
#include <QPointer>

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

// A bus client is a program, not a user at the screen: while its call runs, questions are
// answered as in a batch run (declined) and their texts kept for the error reply.
class TUnattendedCall final {
public:
    explicit TUnattendedCall(const QDBusContext& call)
        : m_responder([this](std::string_view line) { Keep(line); }),
          m_scope(call.calledFromDBus() ? std::make_unique<TMessageResponderScope>(m_responder)
                                        : nullptr) {}

    [[nodiscard]] const std::string& Told() const { return m_told; }

private:
    void Keep(std::string_view line) {
        if (!m_told.empty()) {
            m_told += "; ";
        }
        m_told += line;
    }

    std::string m_told;
    THeadlessResponder m_responder;
    std::unique_ptr<TMessageResponderScope> m_scope;
};

} // namespace

TKSDBusServer::TKSDBusServer(TKSApplication& application, QObject* parent)
    : QObject(parent), m_application(application) {}

TKSDBusServer::~TKSDBusServer() {
    m_projects.clear();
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
    auto object = std::make_unique<TKSDBusProject>(shared, path);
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
    m_projects.erase(it);
}

bool TKSDBusServer::Succeeded(THResult result) {
    return CallSucceeded(*this, result);
}

void TKSDBusServer::close() {
    (void)Succeeded(m_application.close());
}

void TKSDBusServer::openProject(const QString& filePath) {
    std::shared_ptr<IKSProject> project;
    const TUnattendedCall unattended(*this);
    const THResult result = m_application.openProject(FromQString(filePath), project);
    (void)CallSucceeded(*this, result, unattended.Told());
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

TKSDBusProject::TKSDBusProject(std::shared_ptr<IKSProject> project, QString path)
    : m_project(std::move(project)), m_path(std::move(path)) {}

TKSDBusProject::~TKSDBusProject() = default;

bool TKSDBusProject::Succeeded(THResult result) {
    return CallSucceeded(*this, result);
}

void TKSDBusProject::close(int saveProject) {
    (void)Succeeded(m_project->close(saveProject));
}

void TKSDBusProject::save() {
    (void)Succeeded(m_project->save());
}

QString TKSDBusProject::ID() {
    std::string id;
    return Succeeded(m_project->ID(id)) ? ToQString(id) : QString();
}

void TKSDBusProject::generate(bool forceGen) {
    (void)Succeeded(m_project->generate(forceGen ? 1 : 0));
}

QString TKSDBusProject::content(uint objectType) {
    std::string out;
    return Succeeded(m_project->content(objectType, out)) ? ToQString(out) : QString();
}

void TKSDBusProject::activate() {
    (void)Succeeded(m_project->activate());
}

} // namespace ds
