// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "weather/http_get.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "weather/curl_library.h"
#include "weather/query_error.h"
#include "weather/request_url.h"
#include "weather/windows1252.h"

namespace gw::weather {
namespace {

// Host and then kRequestFields. Giving Host and Accept ourselves also keeps libcurl from
// writing its own (which would put the port of a "host:80" away and send "Accept: */*").
constexpr std::string_view kHostField = "Host: ";

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { Curl().easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct MultiDeleter {
  void operator()(CURLM* handle) const noexcept { Curl().multi_cleanup(handle); }
};
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;

// The easy handle in a multi handle, taken out again on every path (before either is cleaned up).
class Attached {
 public:
  Attached(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {}
  ~Attached() { Curl().multi_remove_handle(multi_, easy_); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  CURLM* multi_;
  CURL* easy_;
};

struct HeaderListDeleter {
  void operator()(curl_slist* list) const noexcept { Curl().slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void Append(HeaderList& list, const char* line) {
  curl_slist* head = Curl().slist_append(list.get(), line);
  if (head == nullptr) throw QueryError("Zu wenig Speicher für die Anfrage an den Wetterdienst");
  (void)list.release();  // head is the same list, now one longer
  list.reset(head);
}

// What the callbacks learn while the transfer runs. They must not throw into libcurl, so they
// only record, and refuse more data by returning a short count.
struct Transfer {
  std::size_t maxBodyBytes = 0;
  std::string body;
  const HttpGetRequest* request = nullptr;
  bool connected = false;
  bool peerRefused = false;      // the peer check said no: nothing was sent
  bool expectStatusLine = true;  // the next header line starts a reply
  bool interimReply = false;     // the reply being read is a 100, another one follows
  int finalStatus = -1;
  bool headerEnded = false;  // the final reply's empty line arrived
  std::optional<std::string> refusedStatusLine;
  bool bodyTooLarge = false;
  bool outOfMemory = false;
};

std::string_view WithoutLineEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// libcurl calls it once the connection stands and before it sends the request. Its type is
// libcurl's curl_prereq_callback, whose strings are not const.
// NOLINTNEXTLINE(readability-non-const-parameter)
int OnConnected(void* user, char* connPrimaryIp, char* /*connLocalIp*/, int connPrimaryPort,
                int /*connLocalPort*/) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  transfer.connected = true;
  if (const auto& check = transfer.request->peerCheck) {
    bool trusted = false;
    try {
      trusted = check(connPrimaryIp != nullptr ? connPrimaryIp : "", connPrimaryPort);
    } catch (...) {
      trusted = false;  // a check that cannot answer is a no
    }
    if (!trusted) {
      transfer.peerRefused = true;
      return CURL_PREREQFUNC_ABORT;
    }
  }
  return CURL_PREREQFUNC_OK;
}

// libcurl hands over one complete header line per call, status lines of interim replies too.
std::size_t OnHeaderLine(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (transfer.expectStatusLine) {
    transfer.expectStatusLine = false;
    const int status = StatusCodeOf(line);
    transfer.interimReply = status == 100;
    if (transfer.interimReply) return length;
    if (status < 200 || status > 299) {
      // Refused: stop right here, neither the rest of the header nor a body is of use.
      try {
        transfer.refusedStatusLine = std::string(WithoutLineEnd(line));
      } catch (...) {
        transfer.outOfMemory = true;
      }
      return 0;
    }
    transfer.finalStatus = status;
  } else if (WithoutLineEnd(line).empty()) {
    if (transfer.interimReply) {
      transfer.expectStatusLine = true;
    } else {
      transfer.headerEnded = true;
    }
  }
  return length;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (length > transfer.maxBodyBytes - transfer.body.size()) {
    transfer.bodyTooLarge = true;
    return 0;
  }
  try {
    transfer.body.append(data, length);
  } catch (...) {
    transfer.outOfMemory = true;
    return 0;
  }
  return length;
}

std::string DurationText(std::chrono::milliseconds duration) {
  const auto ms = duration.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The socket errors libcurl reports through CURLINFO_OS_ERRNO: Winsock's codes on Windows
// (fixed values of winsock2.h, which is not worth its macros here), errno elsewhere.
#ifdef _WIN32
constexpr long kConnectionRefused = 10061;   // WSAECONNREFUSED
constexpr long kConnectionReset = 10054;     // WSAECONNRESET
constexpr long kNetworkUnreachable = 10051;  // WSAENETUNREACH
constexpr long kHostUnreachable = 10065;     // WSAEHOSTUNREACH
constexpr long kTimedOut = 10060;            // WSAETIMEDOUT
#else
constexpr long kConnectionRefused = ECONNREFUSED;
constexpr long kConnectionReset = ECONNRESET;
constexpr long kNetworkUnreachable = ENETUNREACH;
constexpr long kHostUnreachable = EHOSTUNREACH;
constexpr long kTimedOut = ETIMEDOUT;
#endif

std::string SocketErrorText(long osError) {
  switch (osError) {
    case kConnectionRefused:
      return "Verbindung abgelehnt";
    case kConnectionReset:
      return "Verbindung vom Server zurückgesetzt";
    case kNetworkUnreachable:
      return "Netzwerk nicht erreichbar";
    case kHostUnreachable:
      return "Server nicht erreichbar";
    case kTimedOut:
      return "Zeitüberschreitung";
    default:
      return {};
  }
}

std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += ": " + reason;
  return text;
}

// A user who never installed the weather service, or whose service stopped, learns which it is
// and what to do, instead of a socket error.
std::string ServiceMissingText(const std::string& host) {
  std::string text =
      "Der Wetterdienst gradwandler-wetterdienst läuft nicht (keine Verbindung zu " + host + "). ";
#ifdef _WIN32
  text +=
      "Der Gradwandler-Installer richtet ihn ein; ist er installiert, den Dienst "
      "„Gradwandler-Wetterdienst“ in der Diensteverwaltung starten";
#else
  text +=
      "Er kommt mit dem Paket gradwandler-wetterdienst (sudo apt install "
      "gradwandler-wetterdienst); ist es installiert: sudo systemctl start "
      "gradwandler-wetterdienst.socket";
#endif
  return text;
}

std::string FailureText(CURL* handle, CURLcode code, const Transfer& transfer,
                        const HttpGetRequest& request) {
  // The status line as received: its bytes are the Windows-1252 characters they stand for.
  if (transfer.refusedStatusLine) return Windows1252ToUtf8(*transfer.refusedStatusLine);
  const std::string host(request.host);
  // To the user a listener the program does not trust is no connection at all.
  // Another program holds the service's port: for the user, the service is not there.
  if (transfer.peerRefused) {
    if (request.builtInService) return ServiceMissingText(host);
    return "Keine Verbindung zu " + host + ": Verbindungsaufbau fehlgeschlagen";
  }
  if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    return "Die Antwort von " + host + " ist zu groß (mehr als " +
           std::to_string(request.maxBodyBytes) + " Bytes)";
  }
  // libcurl keeps a header line to 100 KiB; before 8.6 it reports a longer one as running out of
  // memory, from 8.6 on as CURLE_TOO_LARGE. While the header is still arriving, that is the
  // server's fault, not ours.
  if (!transfer.outOfMemory && !transfer.headerEnded && code == CURLE_OUT_OF_MEMORY) {
    return "Ungültige Antwort von " + host + ": HTTP-Kopf zu groß";
  }
#if LIBCURL_VERSION_NUM >= 0x080600
  if (code == CURLE_TOO_LARGE) return "Ungültige Antwort von " + host + ": HTTP-Kopf zu groß";
#endif
  if (transfer.outOfMemory || code == CURLE_OUT_OF_MEMORY) {
    return "Zu wenig Speicher für die Antwort von " + host;
  }
  long osError = 0;
  Curl().easy_getinfo(handle, CURLINFO_OS_ERRNO, &osError);
  const std::string socketError = SocketErrorText(osError);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return "Der Server " + host + " wurde nicht gefunden";
    case CURLE_COULDNT_CONNECT:
      if (request.builtInService) return ServiceMissingText(host);
      return "Keine Verbindung zu " + host + ": " +
             (socketError.empty() ? "Verbindungsaufbau fehlgeschlagen" : socketError);
    case CURLE_OPERATION_TIMEDOUT:
      if (!transfer.connected) {
        return "Zeitüberschreitung beim Verbindungsaufbau zu " + host + " (nach " +
               DurationText(std::min(request.connectTimeout, request.totalTimeout)) + ")";
      }
      return "Zeitüberschreitung: keine vollständige Antwort von " + host + " innerhalb von " +
             DurationText(request.totalTimeout);
    case CURLE_GOT_NOTHING:
      return "Keine Antwort von " + host + ": die Verbindung wurde ohne Antwort geschlossen";
    case CURLE_PARTIAL_FILE:
      return "Unvollständige Antwort von " + host + ": die Verbindung wurde vorzeitig geschlossen";
    case CURLE_SEND_ERROR:
      return WithReason("Fehler beim Senden der Anfrage an " + host, socketError);
    case CURLE_RECV_ERROR:
      return WithReason("Fehler beim Empfang der Antwort von " + host, socketError);
    case CURLE_UNSUPPORTED_PROTOCOL:
      // libcurl refuses a first line that is not "HTTP/x.y" and a three-digit code before it
      // reaches OnHeaderLine, so the line itself is not at hand here.
      return "Ungültige Antwort von " + host + ": keine gültige HTTP-Statuszeile";
    case CURLE_WEIRD_SERVER_REPLY:
      return "Ungültige Antwort von " + host + ": fehlerhafter HTTP-Kopf";
    case CURLE_URL_MALFORMAT:
      return "Ungültige Adresse des Wetterdienstes: " + std::string(WithoutFragment(request.url));
    default:
      return "Abruf von " + host + " fehlgeschlagen: " + Curl().easy_strerror(code);
  }
}

long Milliseconds(std::chrono::milliseconds duration) {
  // libcurl reads 0 as "no limit"; a limit must stay a limit.
  return static_cast<long>(std::clamp<std::chrono::milliseconds::rep>(
      duration.count(), 1, std::numeric_limits<long>::max()));
}

void Check(CURLMcode result) {
  if (result != CURLM_OK) {
    throw QueryError(std::string("Fehler in der Netzwerkbibliothek: ") +
                     Curl().multi_strerror(result));
  }
}

// Runs the transfer to its end and gives its result. libcurl's multi interface does the waiting
// in slices, and between them the caller's whileWaiting runs on this thread; without one, each
// wait lasts until libcurl has something to do.
CURLcode Perform(CURL* easy, const std::function<void()>& whileWaiting) {
  const CurlLibrary& curl = Curl();
  const MultiHandle multi(curl.multi_init());
  if (!multi) throw QueryError("Die Netzwerkbibliothek ließ sich nicht starten");
  Check(curl.multi_add_handle(multi.get(), easy));
  const Attached attached(multi.get(), easy);
  // libcurl shortens a wait to its own next time-out, so a long one only matters when nothing
  // else is to be done.
  const int wait = whileWaiting ? static_cast<int>(kWaitSlice.count()) : 1000;
  for (;;) {
    int running = 0;
    Check(curl.multi_perform(multi.get(), &running));
    if (running == 0) break;
    Check(curl.multi_poll(multi.get(), nullptr, 0, wait, nullptr));
    if (whileWaiting) whileWaiting();
  }
  int left = 0;
  while (const CURLMsg* message = curl.multi_info_read(multi.get(), &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
  }
  throw QueryError("Fehler in der Netzwerkbibliothek: die Anfrage endete ohne Ergebnis");
}

// A failing setopt means an option this libcurl does not know or was built without, or a value
// it does not take (a text over its limit of 8 MB); better to refuse the query than to run it
// with less protection than intended. The reasons setopt gives are said in German.
void Set(CURLcode result) {
  if (result == CURLE_OK) return;
  std::string reason;
  switch (result) {
    case CURLE_UNKNOWN_OPTION:
      reason = "unbekannte Einstellung";
      break;
    case CURLE_NOT_BUILT_IN:
      reason = "ohne diese Funktion gebaut";
      break;
    case CURLE_BAD_FUNCTION_ARGUMENT:
      reason = "ungültiger Wert";
      break;
    case CURLE_OUT_OF_MEMORY:
      reason = "zu wenig Speicher";
      break;
    default:
      reason = Curl().easy_strerror(result);
      break;
  }
  throw QueryError("Die Netzwerkbibliothek lehnt eine Einstellung der Anfrage ab: " + reason);
}

}  // namespace

int StatusCodeOf(std::string_view statusLine) {
  constexpr std::string_view kPrefix = "HTTP/";
  if (!statusLine.starts_with(kPrefix)) return -1;
  std::size_t i = statusLine.find(' ');
  if (i == std::string_view::npos) return -1;
  while (i < statusLine.size() && statusLine[i] == ' ') ++i;
  int code = 0;
  for (std::size_t n = 0; n < 3; ++n, ++i) {
    if (i >= statusLine.size() || statusLine[i] < '0' || statusLine[i] > '9') return -1;
    code = code * 10 + (statusLine[i] - '0');
  }
  if (i < statusLine.size() && statusLine[i] >= '0' && statusLine[i] <= '9') return -1;
  return code;
}

HttpReply HttpGet(const HttpGetRequest& request) {
  const CurlLibrary& curl = Curl();  // loads libcurl on the first query

  const std::string url(WithoutFragment(request.url));
  HeaderList fields;
  Append(fields, (std::string(kHostField) + std::string(request.host)).c_str());
  for (const char* field : kRequestFields) Append(fields, field);

  EasyHandle handle(curl.easy_init());
  if (!handle) throw QueryError("Die Netzwerkbibliothek ließ sich nicht starten");
  CURL* const h = handle.get();

  Transfer transfer;
  transfer.request = &request;
  transfer.maxBodyBytes = request.maxBodyBytes;

  Set(curl.easy_setopt(h, CURLOPT_URL, url.c_str()));
  Set(curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http"));
  Set(curl.easy_setopt(h, CURLOPT_HTTPGET, 1L));
  Set(curl.easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  Set(curl.easy_setopt(h, CURLOPT_HTTPHEADER, fields.get()));
  // The typed text is sent as typed: no "/../" folding by libcurl.
  Set(curl.easy_setopt(h, CURLOPT_PATH_AS_IS, 1L));
  // A new connection for this query alone, no proxy (not even one from the environment), no
  // redirections, no content decoding.
  Set(curl.easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L));
  Set(curl.easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
  Set(curl.easy_setopt(h, CURLOPT_PROXY, ""));
  Set(curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  Set(curl.easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L));
  // Bounded waits and a bounded body: the UI thread is busy with this request while it runs.
  Set(curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.connectTimeout)));
  Set(curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, Milliseconds(request.totalTimeout)));
  Set(curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                       static_cast<curl_off_t>(std::min<std::size_t>(
                           request.maxBodyBytes, std::numeric_limits<curl_off_t>::max()))));
  // Signals are no way to time out in a program with more than one thread.
  Set(curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L));

  Set(curl.easy_setopt(h, CURLOPT_PREREQFUNCTION, &OnConnected));
  Set(curl.easy_setopt(h, CURLOPT_PREREQDATA, &transfer));
  Set(curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeaderLine));
  Set(curl.easy_setopt(h, CURLOPT_HEADERDATA, &transfer));
  Set(curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody));
  Set(curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer));

  const CURLcode result = Perform(h, request.whileWaiting);
  if (result != CURLE_OK || transfer.refusedStatusLine || transfer.peerRefused) {
    throw QueryError(FailureText(h, result, transfer, request));
  }
  // libcurl takes a connection closed inside the header for the header's end.
  if (!transfer.headerEnded || transfer.finalStatus < 200 || transfer.finalStatus > 299) {
    throw QueryError("Unvollständige Antwort von " + std::string(request.host) +
                     ": die Verbindung wurde vorzeitig geschlossen");
  }
  return HttpReply{transfer.finalStatus, std::move(transfer.body)};
}

}  // namespace gw::weather
