#pragma once
// The application object on the session bus: the name "org.dadarev.Studio", the object
// "/Application" with the application's methods and "/Project/K" for each announced project
// (K counts up and is never used again) with the project's; their events become signals. A
// failure code becomes an error reply. The vetoes of in-process clients (query closing, query
// generate) are not offered here. The program's automation owns the server.

#include "shell/ks_application.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ds {

inline constexpr char DBusServiceName[] = "org.dadarev.Studio";

class TKSDBusProject;

// Closes a project inside a bus call: nullopt when it is not the current project (only that one
// may be closed this way), false when the close was refused (its question declined), true when
// it closed. save: the project is saved first.
using TCloseProjectNow = std::function<std::optional<bool>(const IKSProject& project, bool save)>;

class TKSDBusServer final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dadarev.Studio.Application")

public:
    explicit TKSDBusServer(TKSApplication& application, QObject* parent = nullptr);
    ~TKSDBusServer() override;
    TKSDBusServer(const TKSDBusServer&) = delete;
    TKSDBusServer& operator=(const TKSDBusServer&) = delete;

    // Takes the name and the object on the session bus; false when there is no session bus or
    // the name is taken.
    bool Register();
    // On the main thread: a project was announced or goes away.
    void ProjectOpened(IKSProject& project);
    void ProjectClosed(const IKSProject* project);
    // Closes the program inside the call, asking its close question; false when it was
    // refused. Unset: close posts the close as in-process clients do.
    std::function<bool()> closeNow;
    // The same for a project's close. Unset: the project posts its close.
    TCloseProjectNow closeProjectNow;

public Q_SLOTS:
    void close();
    void openProject(const QString& filePath);
    QString ID();
    QList<QDBusObjectPath> projects();

Q_SIGNALS:
    void projectOpened(const QDBusObjectPath& project);
    void closing();

private:
    // Sends the error reply for a failure code; true when the call succeeded.
    bool Succeeded(THResult result);

    TKSApplication& m_application;
    bool m_registered = false;
    int m_nextProject = 1;
    std::map<const IKSProject*, std::unique_ptr<TKSDBusProject>> m_projects;
    // Objects of closed projects, kept until the event loop runs again: a project closed inside
    // its own object's call must not take the object away under that call.
    std::vector<std::unique_ptr<TKSDBusProject>> m_closed;
};

class TKSDBusProject final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dadarev.Studio.Project")

public:
    TKSDBusProject(std::shared_ptr<IKSProject> project, QString path,
                   const TCloseProjectNow& closeNow);
    ~TKSDBusProject() override;
    TKSDBusProject(const TKSDBusProject&) = delete;
    TKSDBusProject& operator=(const TKSDBusProject&) = delete;

    [[nodiscard]] const QString& Path() const { return m_path; }

public Q_SLOTS:
    void close(int saveProject);
    void save();
    QString ID();
    void generate(bool forceGen);
    QString content(uint objectType);
    void activate();

Q_SIGNALS:
    void activated();
    void saved();
    void closing();
    void generated(uint success);
    void objectAdded();
    void objectDeleted();
    void changed();

private:
    bool Succeeded(THResult result);

    std::shared_ptr<IKSProject> m_project;
    QString m_path;
    const TCloseProjectNow& m_closeNow;
};

} // namespace ds
