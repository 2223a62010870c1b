#pragma once
// The web check's fetcher: one GET through QNetworkAccessManager on the main thread, the whole
// address parsed (scheme, host, port), the first 1023 bytes handed on, no credential dialog,
// a 30 s limit, and Abort ending the request at once.

#include "shell/web_update_check.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

class QNetworkReply;

namespace ds {

class TWebPageFetcher final : public QObject, public IWebPageFetcher {
    Q_OBJECT

public:
    explicit TWebPageFetcher(QObject* parent = nullptr);
    ~TWebPageFetcher() override;
    TWebPageFetcher(const TWebPageFetcher&) = delete;
    TWebPageFetcher& operator=(const TWebPageFetcher&) = delete;

    void Start(std::string_view url, std::string_view agent, IWebFetchSink& sink) override;
    void Abort() override;
    // The time limit of a request in milliseconds (tests shorten it).
    int timeoutMs = 30000;

private:
    void ReadSome();
    void Finished();
    void Deliver(bool ok, const std::string& bytesOrText);

    QNetworkAccessManager m_manager;
    QPointer<QNetworkReply> m_reply;
    IWebFetchSink* m_sink = nullptr;
    std::string m_bytes;
};

} // namespace ds
