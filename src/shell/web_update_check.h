#pragma once
// The check of the maker's web page for news: the page's first bytes carry a date in an HTML
// comment, which is compared with the date of the last check. The page is fetched by an
// IWebPageFetcher (the network in the program, recorded answers in tests); the check itself runs
// on the main thread and every way out ends the wait window.

#include <functional>
#include <string>
#include <string_view>

namespace ds {

// The agent text the request carries.
inline constexpr std::string_view WebCheckAgent = "Modzilla/2.0 (KS_update/VARN)";
// Only this much of the answer is searched for the date.
inline constexpr std::size_t WebCheckReadLimit = 1023;

struct TWebCheckResult {
    double value = -1.0; // a date serial, 0.0 with a text for an unreadable date, -1.0 otherwise
    std::string text;
};

// The date of the first "<!--date" (else "<!-- date") marker in the first 1023 bytes of the
// answer; configuredUrl names the page in the format message.
[[nodiscard]] TWebCheckResult ParseUpdateDate(std::string_view answer,
                                              std::string_view configuredUrl);

// Where a fetch ends: exactly one call per started fetch, on the main thread, unless aborted.
class IWebFetchSink {
public:
    virtual ~IWebFetchSink();
    virtual void Fetched(std::string_view firstBytes) = 0;
    virtual void FetchFailed(std::string_view text) = 0;
};

class IWebPageFetcher {
public:
    virtual ~IWebPageFetcher();
    // Starts a GET of the whole address (scheme, host, port and path) with the agent text.
    virtual void Start(std::string_view url, std::string_view agent, IWebFetchSink& sink) = 0;
    // Ends a running fetch at once; its sink is not called any more.
    virtual void Abort() = 0;
};

// The windows of the check: the busy state and the wait window with its Stop button.
class IWebCheckView {
public:
    virtual ~IWebCheckView();
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy() = 0;
    virtual void ShowWait(std::string_view caption, std::string_view label) = 0;
    virtual void CloseWait() = 0;
};

class TWebUpdateCheck final : private IWebFetchSink {
public:
    TWebUpdateCheck(IWebPageFetcher& fetcher, IWebCheckView& view);
    ~TWebUpdateCheck() override;
    TWebUpdateCheck(const TWebUpdateCheck&) = delete;
    TWebUpdateCheck& operator=(const TWebUpdateCheck&) = delete;

    // The menu command: starts the fetch of the configured page; nothing while one runs.
    void Start();
    // The wait window's Stop button.
    void Stop();
    [[nodiscard]] bool Running() const noexcept { return m_running; }

    // Opens the information page (OpenWebPage); writes the per-user settings with the new date.
    std::function<void(const std::string& url)> openPage;
    std::function<void()> writeSettings;

private:
    void Fetched(std::string_view firstBytes) override;
    void FetchFailed(std::string_view text) override;
    void Finish(const TWebCheckResult& result);

    IWebPageFetcher& m_fetcher;
    IWebCheckView& m_view;
    bool m_running = false;
};

} // namespace ds
