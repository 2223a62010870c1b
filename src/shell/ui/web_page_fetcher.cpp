/*
 * Fetches the start of a web page asynchronously and reports to a sink. Start sends the request,
 * ReadSome collects bytes up to the limit, and Finished decides between page and error; both end
 * in Deliver, which drops the request before it calls the sink. A null m_reply means that no
 * request is running.
 */
#include "shell/ui/web_page_fetcher.h"

#include "foundation/ui/qt_text.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace ds {

namespace {

constexpr std::string_view ConnectionFailed =
    "Cannot open connection. Please check your Internet connection settings.";
constexpr std::string_view RequestFailed =
    "Requested HTML document is not accessible. Please check your Internet connection settings.";

// Chooses the error text: a refused connection or an unknown host gives ConnectionFailed, while
// codes not listed give RequestFailed.
bool IsConnectionError(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

} // namespace

TWebPageFetcher::TWebPageFetcher(QObject* parent) : QObject(parent) {}

TWebPageFetcher::~TWebPageFetcher() {
    Abort();
}

void TWebPageFetcher::Start(std::string_view url, std::string_view agent, IWebFetchSink& sink) {
    // One request at a time: a running one is dropped without a word to its sink.
    Abort();
    m_sink = &sink;
    m_bytes.clear();
    QNetworkRequest request(QUrl(ToQString(url), QUrl::StrictMode));
    request.setHeader(QNetworkRequest::UserAgentHeader, ToQString(agent));
    request.setTransferTimeout(timeoutMs);
    m_reply = m_manager.get(request);
    // No credential dialog: a page that asks for one simply fails.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { ReadSome(); });
    connect(m_reply, &QNetworkReply::finished, this, [this] { Finished(); });
}

void TWebPageFetcher::Abort() {
    m_sink = nullptr;
    if (m_reply) {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        // Disconnected first, because abort() emits finished, which would come back into Finished.
        // The reply is deleted later, since this may run inside one of its own signals.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TWebPageFetcher::ReadSome() {
    if (!m_reply) {
        return;
    }
    // Asks only for what is left: with 1000 of 1023 bytes held it reads at most 23. A full buffer
    // delivers at once and the rest of the page is dropped.
    const QByteArray more =
        m_reply->read(static_cast<qint64>(WebCheckReadLimit) - static_cast<qint64>(m_bytes.size()));
    m_bytes.append(more.constData(), static_cast<std::size_t>(more.size()));
    if (m_bytes.size() >= WebCheckReadLimit) {
        Deliver(true, m_bytes);
    }
}

void TWebPageFetcher::Finished() {
    if (!m_reply) {
        return;
    }
    // Takes the bytes still waiting. If they fill the buffer, ReadSome has delivered and m_reply
    // is null, so the sink isn't called twice.
    ReadSome();
    if (!m_reply) {
        return;
    }
    const QNetworkReply::NetworkError error = m_reply->error();
    // A status code or some bytes count as an answer even with an error set, so a 404 page goes to
    // Fetched.
    const bool answered =
        m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || !m_bytes.empty();
    if (error == QNetworkReply::NoError || answered) {
        Deliver(true, m_bytes);
        return;
    }
    Deliver(false, std::string(IsConnectionError(error) ? ConnectionFailed : RequestFailed));
}

void TWebPageFetcher::Deliver(bool ok, const std::string& bytesOrText) {
    // Sink and text are copied before Abort clears m_sink. The text may be m_bytes itself, which a
    // Start from within the sink would clear; nothing of this object is used after the sink call.
    IWebFetchSink* sink = m_sink;
    const std::string copy = bytesOrText;
    Abort();
    if (sink == nullptr) {
        return;
    }
    if (ok) {
        sink->Fetched(copy);
    } else {
        sink->FetchFailed(copy);
    }
}

} // namespace ds
