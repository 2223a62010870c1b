/*
 * Tests the web update check and the update package windows. A local server stands in for the
 * update page: the check gets its address from the environment, the fetcher loads it while the
 * event loop runs, and the outcome shows in three places, the wait view, the responder's recorded
 * texts and the program options. Environment and options are shared by the whole program, so the
 * network tests reset the environment at both ends.
 */
#include "shell/ui/update_comment_win.h"
#include "shell/ui/web_page_fetcher.h"

#include "support/recording_responder.h"

#include "environment/env_config.h"
#include "foundation/number_conv.h"
#include "project/program_options.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A one-shot HTTP server on 127.0.0.1: answers every request with the page, or never answers.
class TLocalServer final {
public:
    // A silent server still accepts the connection and reads the request, but leaves the socket
    // open without an answer, so the client goes on waiting.
    explicit TLocalServer(QByteArray page, bool silent = false)
        : m_page(std::move(page)), m_silent(silent) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                // The request can arrive in several pieces. They are gathered until the blank line
                // that ends the headers has come, so that the answer is not sent too early.
                if (m_silent || !request.contains("\r\n\r\n")) {
                    return;
                }
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + m_page);
                // The answer carries no Content-Length, so closing the connection is what marks
                // the end of the page. Data still waiting to be written is sent first.
                socket->disconnectFromHost();
            });
        });
    }
    [[nodiscard]] std::string Url() const {
        // No port was given to listen, so the system picked a free one, and it has to be asked for
        // here.
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/news.html";
    }
    QByteArray request;

private:
    QTcpServer m_server;
    QByteArray m_page;
    bool m_silent;
};

class TRecordingWaitView final : public IWebCheckView {
public:
    // Counts instead of setting a flag, so an unpaired call shows: a missing EndBusy leaves 1, one
    // too many leaves -1.
    void BeginBusy(std::string_view) override { ++busy; }
    void EndBusy() override { --busy; }
    void ShowWait(std::string_view, std::string_view) override { waiting = true; }
    void CloseWait() override { waiting = false; }
    int busy = 0;
    bool waiting = false;
};

TEST(WebPageFetcher, LocalServerDateReachesTheCheck) {
    ResetEnvironment();
    test::TRecordingResponder responder(ModalNo);
    TLocalServer server("<html><!--date 24.3.2005--></html>");
    Environment().UpdatePageUrl = server.Url();
    TWebPageFetcher fetcher;
    TRecordingWaitView view;
    TWebUpdateCheck check(fetcher, view);
    check.Start();
    EXPECT_TRUE(view.waiting);
    // Start returns while the check is still running. The wait keeps the event loop turning, which
    // both the client and the server in this same thread need.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 10000));
    EXPECT_FALSE(view.waiting);
    EXPECT_EQ(view.busy, 0);
    EXPECT_TRUE(server.request.contains("User-Agent: Modzilla/2.0 (KS_update/VARN)"));
    ASSERT_EQ(responder.texts.size(), 1u);
    // The date comes from the comment in the served page, 24.3.2005, read as day, month, year.
    EXPECT_EQ(ProgramOptions().LastDateOfWebUpdate, StrToDateDMY("24.3.2005"));
    ResetEnvironment();
}

TEST(WebPageFetcher, StopEndsTheWaitOnASilentServer) {
    ResetEnvironment();
    test::TRecordingResponder responder;
    TLocalServer server("", true);
    Environment().UpdatePageUrl = server.Url();
    TWebPageFetcher fetcher;
    TRecordingWaitView view;
    TWebUpdateCheck check(fetcher, view);
    check.Start();
    QTest::qWait(100);
    EXPECT_TRUE(check.Running());
    check.Stop();
    EXPECT_FALSE(view.waiting);
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Action canceled by user"});
    QTest::qWait(50);
    // Events run for another 50 ms after Stop, and the count is still one: the aborted request
    // must not report a second message of its own.
    EXPECT_EQ(responder.texts.size(), 1u);
    ResetEnvironment();
}

TEST(WebPageFetcher, RefusedConnectionIsAnError) {
    ResetEnvironment();
    test::TRecordingResponder responder;
    // Listening for a moment finds a free port, and the probe closes at the end of its block, so
    // nothing listens there when the check connects.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    Environment().UpdatePageUrl = "http://127.0.0.1:" + std::to_string(port) + "/";
    TWebPageFetcher fetcher;
    TRecordingWaitView view;
    TWebUpdateCheck check(fetcher, view);
    check.Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !check.Running(); }, 10000));
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Cannot open connection. Please check "
                                                        "your Internet connection settings."});
    ResetEnvironment();
}

TEST(UpdateCommentWin, ButtonsAndDescription) {
    TUpdateCommentWin single({"New timers", "second"}, false);
    // A child of a hidden window never counts as visible, so the window must be shown before the
    // button's visibility says anything.
    single.show();
    EXPECT_FALSE(single.YesToAllButton()->isVisible());
    EXPECT_EQ(single.windowTitle().toStdString(), "Update Package Description");
    // Each line of the description ends with a line break, the last one too.
    EXPECT_EQ(single.Commentary()->toPlainText().toStdString(), "New timers\nsecond\n");
    QTest::mouseClick(single.NoButton(), Qt::LeftButton);
    EXPECT_EQ(single.Answer(), TUpdateAnswer::No);

    TUpdateCommentWin more({"x"}, true);
    more.show();
    EXPECT_TRUE(more.YesToAllButton()->isVisible());
    QTest::mouseClick(more.YesToAllButton(), Qt::LeftButton);
    EXPECT_EQ(more.Answer(), TUpdateAnswer::YesToAll);
}

// The package's password is asked in the tool layer's question box, masked.
TEST(UpdateCommentWin, PasswordIsAskedAsAToolQuestion) {
    std::string caption;
    bool masked = false;
    // Queued first, because AskPackagePassword blocks until its box closes. The caption and echo
    // mode are copied out while the box exists, and the reject then ends the call with an empty
    // password.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle().toStdString();
        const auto* line = box->findChild<QLineEdit*>();
        masked = line != nullptr && line->echoMode() == QLineEdit::Password;
        box->reject();
    });
    EXPECT_EQ(AskPackagePassword("Password", "Enter the password", nullptr), "");
    EXPECT_EQ(caption, "Question: Password");
    EXPECT_TRUE(masked);
}

} // namespace
} // namespace ds
