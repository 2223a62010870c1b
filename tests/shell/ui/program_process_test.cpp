// The program as a process: the hand-over between two starts, the question of a second start
// and a package of the command line, answered unattended as offscreen runs are, and the start-up
// smoke test. Each test gives the program its own user folders and a private runtime folder, so
// it never meets a program the user runs.

#include "shell/hand_over.h"

#include "foundation/file_pak.h"
#include "foundation/sectioned_text.h"
#include "platform/file_system.h"
#include "platform/ui/single_instance.h"

#include "support/test_folder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ds {
namespace {

// How long a start may take at most, sanitizers included.
constexpr int StartTimeoutMs = 60000;

class ProgramProcess : public ::testing::Test {
protected:
    ProgramProcess() {
        MakeDirectories(RuntimeDir());
        SetPrivate(RuntimeDir());
        m_folder.Write("Work/a.ks", "");
        m_folder.Write("Work/proj.ks", "");
        // An unattended start never waits on the start panel's chooser.
        m_folder.Write(EnvironmentFile(), "[Options]\nShowStartPanel=No\n[_end_]\n");
    }
    ~ProgramProcess() override {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    static void SetPrivate(const std::string& dir) {
        QFile::setPermissions(QString::fromStdString(dir), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
    }
    static constexpr std::string_view EnvironmentFile() {
        return "Data/dadarev-studio/Config/KS/KS_last.ini";
    }
    [[nodiscard]] std::string RuntimeDir() const { return m_folder.File("Run Time"); }
    [[nodiscard]] std::string SocketPath() const {
        return RuntimeDir() + "/dadarev-studio.hand-over";
    }

    // The program's standard error is kept for ErrorOutput when captureErrors is set.
    void Start(const QStringList& arguments, bool captureErrors = false) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(RuntimeDir()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(m_folder.File("Data")));
        environment.insert("HOME", QString::fromStdString(m_folder.File("Home")));
        m_program.setProcessEnvironment(environment);
        m_program.setWorkingDirectory(QString::fromStdString(m_folder.File("Work")));
        m_program.setProcessChannelMode(captureErrors ? QProcess::ForwardedOutputChannel
                                                      : QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(DS_PROGRAM_FILE), arguments);
        ASSERT_TRUE(m_program.waitForStarted(StartTimeoutMs));
    }

    // Runs the event loop (an in-process server answers only then) until the program ends.
    [[nodiscard]] bool WaitForEnd() {
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (m_program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            (void)m_program.waitForFinished(20);
        }
        return m_program.state() == QProcess::NotRunning;
    }

    // Serves events until the condition holds, the program ended or the time is over.
    [[nodiscard]] bool WaitWhileRunning(const std::function<bool()>& condition) {
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!condition() && !deadline.hasExpired() &&
               m_program.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

    // Whether a hand-over that only brings a program to the front is accepted at the socket;
    // the client blocks, so it runs on a thread of its own while this one serves events (an
    // in-process server answers only then).
    [[nodiscard]] bool Accepted() const {
        std::atomic<bool> done = false;
        bool accepted = false;
        std::thread client([&] {
            THandOverClient handOver(SocketPath(), 5000);
            accepted =
                handOver.Connect() && handOver.Send(std::string_view("\0", 1)) == HandOverAccepted;
            done = true;
        });
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        client.join();
        return accepted;
    }

    // Waits until the program's main window answers a hand-over that only brings it to the
    // front. The client blocks, so it runs on a thread of its own while this one serves events.
    [[nodiscard]] bool WaitUntilServing() {
        std::atomic<bool> serving = false;
        std::atomic<bool> give_up = false;
        std::thread pinger([&] {
            while (!serving && !give_up) {
                THandOverClient client(SocketPath(), 1000);
                if (client.Connect() &&
                    client.Send(std::string_view("\0", 1)) == HandOverAccepted) {
                    serving = true;
                }
            }
        });
        const QDeadlineTimer deadline(StartTimeoutMs);
        while (!serving && !deadline.hasExpired() && m_program.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        give_up = true;
        pinger.join();
        return serving;
    }

    void Terminate() { ::kill(static_cast<pid_t>(m_program.processId()), SIGTERM); }
    [[nodiscard]] std::string ErrorOutput() {
        return m_program.readAllStandardError().toStdString();
    }

    test::TTestFolder m_folder;
    QProcess m_program;
};

// A running program in this process: its server and receiver, with a busy switch.
class TRunningProgram final {
public:
    explicit TRunningProgram(const std::string& socket)
        : m_receiver([this] { return busy; },
                     [this](const std::string& path) { opened.push_back(path); }),
          m_server(
              [this](int id) {
                  ++connections;
                  return m_receiver.Connect(id, 0);
              },
              [this](int id, std::string_view bytes) { return m_receiver.Receive(id, bytes); },
              [this](int id) { m_receiver.Disconnect(id); }) {
        EXPECT_TRUE(m_server.Listen(socket));
    }

    bool busy = false;
    std::vector<std::string> opened;
    int connections = 0;

private:
    THandOverReceiver m_receiver;
    THandOverServer m_server;
};

TEST_F(ProgramProcess, ASecondStartHandsItsProjectOverAndEnds) {
    TRunningProgram running(SocketPath());
    Start({"a.ks"});
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    Start({"proj"});
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_EQ(running.opened, (std::vector<std::string>{m_folder.File("Work/a.ks"),
                                                        m_folder.File("Work/proj.ks")}));
}

TEST_F(ProgramProcess, ASecondStartWithoutAFileIsDeclinedUnattendedAndEnds) {
    TRunningProgram running(SocketPath());
    Start({}, true);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    const std::string errors = ErrorOutput();
    const std::size_t asked = errors.find("Dadarev Studio is already running, continue anyway?");
    ASSERT_NE(asked, std::string::npos) << errors;
    EXPECT_EQ(errors.find("-> No\n", asked), errors.find('\n', asked) - 5) << errors;
    EXPECT_EQ(running.opened, std::vector<std::string>{""})
        << "the running program comes to the front";
}

TEST_F(ProgramProcess, APackageOfTheCommandLineIsOfferedAndDeclinedUnattended) {
    constexpr std::int32_t ProcessDate2020 = (40 << 25) | (1 << 21) | (1 << 16);
    std::string bean = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                     "/../../data/Beans/NoticeLamp/NoticeLamp.bean");
    bean.replace(0, bean.find(']') + 1, "[CmdLamp]");
    {
        TFilePak pak(m_folder.File("CmdLamp.pak"), false);
        pak.AddStream("Beans\\CmdLamp\\CmdLamp.bean", bean, ProcessDate2020);
        const TLines description = {"[Comment]", "A lamp"};
        pak.SaveAsUpdate(m_folder.File("Work/CmdLamp.KSupd"), 0, "", &description);
    }
    Start({QStringLiteral("CmdLamp.KSupd")}, true);
    // The package's description is declined as nobody can read it; the run goes on.
    std::string errors;
    const std::string declined = "Update from package \"CmdLamp.KSupd\" was canceled by user.";
    ASSERT_TRUE(WaitWhileRunning([&] {
        errors += ErrorOutput();
        return errors.find(declined) != std::string::npos;
    })) << errors;
    ASSERT_TRUE(WaitUntilServing());
    Terminate();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_FALSE(FileExists(m_folder.File("Data/dadarev-studio/Beans/CmdLamp/CmdLamp.bean")));
}

TEST_F(ProgramProcess, ABusyProgramKeepsItsSocketWhileASecondStartRunsBesideIt) {
    TRunningProgram running(SocketPath());
    running.busy = true;
    Start({"a.ks"});
    // The second start asked and was refused; it goes on as a program of its own. A SIGTERM
    // during its start is honoured once its loop runs.
    ASSERT_TRUE(WaitWhileRunning([&] { return running.connections > 0; }));
    Terminate();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_TRUE(running.opened.empty());
    // The running program still serves its socket: the next start hands over to it.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(SocketPath())));
    running.busy = false;
    EXPECT_TRUE(Accepted());
    Start({"proj"});
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitCode(), 0);
    ASSERT_FALSE(running.opened.empty());
    EXPECT_EQ(running.opened.back(), m_folder.File("Work/proj.ks"));
}

TEST_F(ProgramProcess, ACommandLineRootHoldsTheUserFilesAndHugeCountsEndAtOnce) {
    const std::string defaultConfig = "Data/dadarev-studio/Config/KS/";
    m_folder.Write(defaultConfig + "KSfopen.hst",
                   "[FILE OPEN HISTORY]\n\n[Project open history]\n"
                   "ProjectOpenHistoryCount=1\nProjectOpenHistory1=/default/D.ks\n");
    // The chosen root's files count 2147483647 entries over two.
    const std::string chosen = m_folder.File("Chosen Root");
    m_folder.Write("Chosen Root/Config/KS/KS_last.ini", "[Options]\nShowStartPanel=No\n[_end_]\n");
    m_folder.Write("Chosen Root/Config/KS/KSfopen.hst",
                   "[FILE OPEN HISTORY]\n\n[Project open history]\n"
                   "ProjectOpenHistoryCount=2147483647\n"
                   "ProjectOpenHistory1=/chosen/B.ks\nProjectOpenHistory2=/chosen/A.ks\n");
    m_folder.Write("Chosen Root/Config/KS/LastDirs.cnf",
                   "[LastDirectories]\nCount=2147483647\nDirId=a\nDirectory=/a/\n"
                   "DirId=b\nDirectory=/b/\n[_end_]\n");
    Start({QString::fromStdString("-WD=" + chosen)});
    ASSERT_TRUE(WaitUntilServing());
    Terminate();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitCode(), 0);
    const std::string history = m_folder.Read("Chosen Root/Config/KS/KSfopen.hst");
    EXPECT_NE(history.find("/chosen/A.ks"), std::string::npos) << history;
    EXPECT_NE(history.find("/chosen/B.ks"), std::string::npos) << history;
    EXPECT_EQ(history.find("/default/D.ks"), std::string::npos) << history;
    EXPECT_NE(m_folder.Read(defaultConfig + "KSfopen.hst").find("/default/D.ks"),
              std::string::npos);
}

TEST_F(ProgramProcess, StartsOnTheSampleCopyAndEndsOnSigterm) {
    // The sample project, when the data tree has one, as README's run command copies it.
    const std::string sample = std::string(DS_FIXTURES_DIR) + "/../../data/Projects/TimerUart";
    QStringList arguments;
    if (DirectoryExists(sample)) {
        test::CopyTree(sample, m_folder.File("Data/dadarev-studio/Projects/TimerUart"));
        arguments << QString::fromStdString(
            m_folder.File("Data/dadarev-studio/Projects/TimerUart/TimerUart.ks"));
    }
    Start(arguments);
    ASSERT_TRUE(WaitUntilServing());
    Terminate();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    // The shut-down wrote the per-user files through the shell's hooks.
    const std::string config = m_folder.File("Data/dadarev-studio/Config/KS");
    EXPECT_NE(m_folder.Read(EnvironmentFile()).find("KS_GlobalConfiguration_Version"),
              std::string::npos)
        << "written anew";
    EXPECT_TRUE(FileExists(config + "/KSfopen.hst"));
    if (!arguments.isEmpty()) {
        // A project of the command line is the last project; only opening one records it in
        // the open history.
        const std::string environment = ReadFileBytes(config + "/KS_last.ini");
        EXPECT_NE(environment.find("TimerUart"), std::string::npos) << environment;
    }
}

} // namespace
} // namespace ds
