// The feed over HTTP and HTTPS on Windows, with WinHTTP: the system's own
// HTTP stack, certificates checked against the system's store, only http
// and https (redirects never from https to http, and none to http at all
// for an https source), time limits, a size cap and a few retries with
// growing pauses. The same HttpFeed as the libcurl one (http_feed.h); the
// build takes one or the other.
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <stdexcept>

#include "update/http_feed.h"
#include "update/http_feed_policy.h"

namespace galeview::update {
namespace {

struct InternetHandle {
    HINTERNET h = nullptr;
    explicit InternetHandle(HINTERNET handle) : h(handle) {}
    ~InternetHandle() {
        if (h) ::WinHttpCloseHandle(h);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

std::wstring Wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

// The WinHTTP failures an update meets, in words of their own: the system's
// message tables for them are not there on every system (a bare number
// tells a sysop nothing). The number stays after the words, for searching.
struct WinHttpError {
    DWORD number;
    const char* words;
};
constexpr WinHttpError kWinHttpErrors[] = {
    {12001, "no more WinHTTP handles could be had"},
    {12002, "the server did not answer in time"},
    {12004, "WinHTTP failed inside"},
    {12005, "the address is not a valid URL"},
    {12006, "the address's scheme is neither http nor https"},
    {12007, "the server's name could not be found (check the name and the machine's DNS)"},
    {12009, "WinHTTP refused an option"},
    {12017, "the request was cancelled"},
    {12029, "no connection to the server could be made (refused, or no route; check the network and any proxy)"},
    {12030, "the connection to the server was closed or reset"},
    {12037, "the server's certificate has expired or is not valid yet"},
    {12038, "the server's certificate is for another name"},
    {12044, "the server asks for a client certificate"},
    {12045, "the server's certificate is not from an authority this machine trusts"},
    {12057, "the server's certificate could not be checked for revocation"},
    {12152, "the server's answer could not be read as HTTP"},
    {12156, "a redirect could not be followed"},
    {12157, "the secure channel could not be set up"},
    {12169, "the server's certificate is not valid"},
    {12170, "the server's certificate has been revoked"},
    {12175, "the secure connection failed (the certificate or TLS)"},
    {12178, "the proxy's automatic set-up failed"},
    {12180, "no proxy set-up could be found"},
    {12183, "the server's headers are too long"},
    {12185, "the server sent more than could be read after the answer"},
};

std::string ErrorText(DWORD err) {
    for (const auto& e : kWinHttpErrors)
        if (e.number == err) return std::string(e.words) + " (WinHTTP error " + std::to_string(err) + ")";
    char buf[256] = {};
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                               ::GetModuleHandleW(L"winhttp.dll"), err, 0, buf, sizeof buf, nullptr);
    if (n == 0)
        n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, buf,
                             sizeof buf, nullptr);
    std::string text(buf, n);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
    return text.empty() ? "system error " + std::to_string(err) : text + " (error " + std::to_string(err) + ")";
}

// Seconds since 1970 UTC of a SYSTEMTIME in UTC.
std::int64_t UnixSeconds(const SYSTEMTIME& t) {
    FILETIME ft{};
    if (!::SystemTimeToFileTime(&t, &ft)) return -1;
    const std::uint64_t ticks = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000ULL) - 11644473600LL;
}

SYSTEMTIME SystemTimeOf(std::int64_t unixSeconds) {
    const std::uint64_t ticks = static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
    FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME t{};
    ::FileTimeToSystemTime(&ft, &t);
    return t;
}

}  // namespace

HttpFeed::HttpFeed(HttpOptions options) : options_(options) {
    HINTERNET session = ::WinHttpOpen(L"galeview-update", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                      WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session) throw std::runtime_error("WinHTTP cannot start: " + ErrorText(::GetLastError()));
    session_ = session;
}

HttpFeed::~HttpFeed() { ::WinHttpCloseHandle(static_cast<HINTERNET>(session_)); }

Fetched HttpFeed::once(const std::string& url, std::int64_t ifModifiedSince, bool& mayRetry) {
    Fetched f;
    const HINTERNET session = static_cast<HINTERNET>(session_);
    const std::wstring wurl = Wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(wurl.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        f.error = url + ": not an http or https address";
        return f;
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    if (options_.httpsOnly && !secure) {
        f.error = url + ": only https is allowed for this source";
        return f;
    }
    const int connectMs = static_cast<int>(options_.connectTimeoutSeconds * 1000);
    const int transferMs = static_cast<int>(options_.timeoutSeconds * 1000);
    ::WinHttpSetTimeouts(session, connectMs, connectMs, transferMs, transferMs);

    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    InternetHandle connection(::WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    InternetHandle request(connection.h ? ::WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr,
                                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                                secure ? WINHTTP_FLAG_SECURE : 0)
                                        : nullptr);
    if (!request.h) {
        f.error = url + ": " + ErrorText(::GetLastError());
        return f;
    }
    // At most three redirects, never from https to http.
    DWORD redirects = 3;
    ::WinHttpSetOption(request.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    ::WinHttpSetOption(request.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);

    std::wstring headers;
    if (ifModifiedSince >= 0) {
        wchar_t date[WINHTTP_TIME_FORMAT_BUFSIZE / sizeof(wchar_t)] = {};
        const SYSTEMTIME t = SystemTimeOf(ifModifiedSince);
        if (::WinHttpTimeFromSystemTime(&t, date)) headers = std::wstring(L"If-Modified-Since: ") + date;
    }
    if (!::WinHttpSendRequest(request.h, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(request.h, nullptr)) {
        const DWORD err = ::GetLastError();
        f.error = url + ": " + ErrorText(err);
        // No answer, a time-out or a cut-off transfer may pass; a refused
        // certificate or a bad address will not.
        mayRetry = err == ERROR_WINHTTP_TIMEOUT || err == ERROR_WINHTTP_CANNOT_CONNECT ||
                   err == ERROR_WINHTTP_CONNECTION_ERROR || err == ERROR_WINHTTP_NAME_NOT_RESOLVED ||
                   err == ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
        return f;
    }
    DWORD status = 0, size = sizeof status;
    ::WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                          &status, &size, WINHTTP_NO_HEADER_INDEX);
    f.httpStatus = static_cast<long>(status);
    if (SettledByStatus(f, url, mayRetry)) return f;
    SYSTEMTIME modified{};
    size = sizeof modified;
    if (::WinHttpQueryHeaders(request.h, WINHTTP_QUERY_LAST_MODIFIED | WINHTTP_QUERY_FLAG_SYSTEMTIME,
                              WINHTTP_HEADER_NAME_BY_INDEX, &modified, &size, WINHTTP_NO_HEADER_INDEX))
        f.lastModified = UnixSeconds(modified);

    std::string body;
    char buf[16384];
    for (;;) {
        DWORD got = 0;
        if (!::WinHttpReadData(request.h, buf, sizeof buf, &got)) {
            const DWORD err = ::GetLastError();
            f.error = url + ": " + ErrorText(err);
            mayRetry = true;  // cut off
            return f;
        }
        if (got == 0) break;
        if (body.size() + got > options_.maxBytes) {
            f.error = TooLargeError(url, options_.maxBytes);
            return f;
        }
        body.append(buf, got);
    }
    f.body = std::move(body);
    f.result = Fetched::Result::Ok;
    return f;
}

}  // namespace galeview::update
