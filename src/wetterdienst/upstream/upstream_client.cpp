// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/upstream_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "wetterdienst/log/thread_name.h"

namespace gw::wetterdienst {
namespace {

constexpr char kUserAgent[] = "gradwandler-wetterdienst/0.1";

// One call in progress. Owns its easy handle and header list, and takes the handle out of the
// multi handle when it goes.
struct Transfer {
  Transfer(CURLM* multi, CURL* easy) : multi(multi), easy(easy) {}
  ~Transfer() {
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURLM* multi;
  CURL* easy;
  std::string url;
  UpstreamClient::Done done;
  std::string body;
  std::size_t maxBodyBytes = 0;
  bool overCap = false;
  curl_slist* headers = nullptr;
  std::string retryAfter;
  std::string host;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::array<char, CURL_ERROR_SIZE> error{};
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->maxBodyBytes) {
    transfer->overCap = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Keeps the Retry-After field of the final reply (a site's service asks its desktops to wait
// with it); every other field is passed over.
std::size_t ReadHeader(char* data, std::size_t size, std::size_t count, void* context) {
  auto* transfer = static_cast<Transfer*>(context);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  constexpr std::string_view kField = "retry-after:";
  if (line.starts_with("HTTP/")) {
    transfer->retryAfter.clear();  // a new reply begins (after a 100 Continue)
  } else if (line.size() > kField.size() && line.size() <= kField.size() + 64 &&
             std::equal(kField.begin(), kField.end(), line.begin(), [](char f, char c) {
               return f == std::tolower(static_cast<unsigned char>(c));
             })) {
    transfer->retryAfter = line.substr(kField.size());
  }
  return bytes;
}

CURLM* Multi(void* multi) {
  return static_cast<CURLM*>(multi);
}

// "https://api.open-meteo.com:443": what the places of calls at once are counted by. A URL curl
// cannot read counts as a host of its own (its call fails at once anyway).
std::string HostOf(const std::string& url) {
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return url;
  std::string host = url;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* name = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &name, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      host = std::string(scheme) + "://" + name + ":" + port;
    }
    curl_free(scheme);
    curl_free(name);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return host;
}

}  // namespace

UpstreamClient::UpstreamClient(Settings settings) : settings_(settings) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    throw std::runtime_error("libcurl lässt sich nicht initialisieren");
  }
  multi_ = curl_multi_init();
  if (multi_ == nullptr) {
    curl_global_cleanup();
    throw std::bad_alloc();
  }
  thread_ = std::thread([this] {
    NameThisThread("wd-upstream");
    Run();
  });
}

UpstreamClient::~UpstreamClient() {
  Stop();
  curl_multi_cleanup(Multi(multi_));
  curl_global_cleanup();
}

void UpstreamClient::Fetch(std::string url, Done done) {
  std::string host = HostOf(url);
  {
    const std::lock_guard lock(mutex_);
    if (stopping_) return;
    queued_.push_back(
        {std::move(url), std::move(done), std::move(host), std::chrono::steady_clock::now()});
  }
  curl_multi_wakeup(Multi(multi_));
}

void UpstreamClient::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(Multi(multi_));
  if (thread_.joinable()) thread_.join();
}

void UpstreamClient::Run() {
  using Steady = std::chrono::steady_clock;
  CURLM* multi = Multi(multi_);
  std::vector<std::unique_ptr<Transfer>> running;
  // Per host, its calls running and those waiting for a place, oldest first.
  struct Host {
    std::size_t running = 0;
    std::deque<Job> waiting;
  };
  std::map<std::string, Host> hosts;
  const std::size_t perHost = std::max<std::size_t>(1, settings_.perHost);

  const auto start = [&](Job job) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
      job.done({UpstreamResponse::Outcome::kFailed, 0, {}, "curl_easy_init", {}, {}});
      return false;
    }
    curl_multi_add_handle(multi, easy);
    auto transfer = std::make_unique<Transfer>(multi, easy);
    transfer->url = std::move(job.url);
    transfer->done = std::move(job.done);
    transfer->host = std::move(job.host);
    transfer->maxBodyBytes = settings_.maxBodyBytes;
    transfer->headers = curl_slist_append(nullptr, "Accept: application/json");
    // Each option set as asked, or the call fails with the first one libcurl refuses (one this
    // libcurl lacks, or memory it could not take): no call goes out other than configured.
    std::string refused;
    const auto set = [&](CURLoption option, const char* name, auto value) {
      if (!refused.empty()) return;
      if (const CURLcode code = curl_easy_setopt(easy, option, value); code != CURLE_OK) {
        refused = std::string("curl_easy_setopt(") + name + "): " + curl_easy_strerror(code);
      }
    };
    set(CURLOPT_URL, "CURLOPT_URL", transfer->url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
    set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);
    set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
    set(CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS", static_cast<long>(settings_.timeout.count()));
    // A call that times out while its name is still being resolved leaves the resolver thread
    // to end on its own: joined, it would hold up this thread, and every other call with it,
    // until the system's resolver gives up (20 s and more with a silent name server).
    set(CURLOPT_QUICK_EXIT, "CURLOPT_QUICK_EXIT", 1L);
    set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", kUserAgent);
    set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", transfer->headers);
    set(CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", "");  // every coding curl can undo
    set(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE",
        static_cast<curl_off_t>(settings_.maxBodyBytes));
    set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", WriteBody);
    set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", transfer.get());
    set(CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", ReadHeader);
    set(CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", transfer.get());
    set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", transfer->error.data());
    if (!refused.empty()) {
      UpstreamClient::Done done = std::move(transfer->done);
      transfer.reset();
      done({UpstreamResponse::Outcome::kFailed, 0, {}, std::move(refused), {}, {}});
      return false;
    }
    running.push_back(std::move(transfer));
    return true;
  };

  // Ends the calls that have waited their time-out for a place, then starts as many as each
  // host has places for; gives the time until the next waiting call's time runs out.
  const auto dispatch = [&]() {
    const Steady::time_point now = Steady::now();
    Steady::duration next = std::chrono::seconds(1);
    for (auto host = hosts.begin(); host != hosts.end();) {
      auto& waiting = host->second.waiting;
      while (!waiting.empty() && now - waiting.front().queued >= settings_.timeout) {
        Job job = std::move(waiting.front());
        waiting.pop_front();
        UpstreamResponse response;
        response.outcome = UpstreamResponse::Outcome::kTimeout;
        response.error = "wartete " + std::to_string(settings_.timeout.count()) +
                         " ms auf einen freien Abruf und wurde nicht gesendet";
        response.elapsed = now - job.queued;
        job.done(std::move(response));
      }
      while (!waiting.empty() && host->second.running < perHost) {
        Job job = std::move(waiting.front());
        waiting.pop_front();
        if (start(std::move(job))) ++host->second.running;
      }
      if (!waiting.empty()) {
        next = std::min(next, waiting.front().queued + settings_.timeout - now);
      }
      host = host->second.running == 0 && waiting.empty() ? hosts.erase(host) : std::next(host);
    }
    return next;
  };

  const auto finish = [&](CURL* easy, CURLcode code) {
    const auto found = std::find_if(running.begin(), running.end(),
                                    [easy](const auto& t) { return t->easy == easy; });
    if (found == running.end()) return;
    const std::unique_ptr<Transfer> transfer = std::move(*found);
    running.erase(found);
    if (const auto host = hosts.find(transfer->host); host != hosts.end()) --host->second.running;
    UpstreamResponse response;
    response.elapsed = std::chrono::steady_clock::now() - transfer->started;
    if (code == CURLE_OK) {
      response.outcome = UpstreamResponse::Outcome::kReply;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
      response.body = std::move(transfer->body);
      response.retryAfter = std::move(transfer->retryAfter);
    } else {
      response.outcome = code == CURLE_OPERATION_TIMEDOUT ? UpstreamResponse::Outcome::kTimeout
                                                          : UpstreamResponse::Outcome::kFailed;
      if (transfer->overCap || code == CURLE_FILESIZE_EXCEEDED) {
        response.error = "Antwort größer als " + std::to_string(settings_.maxBodyBytes) + " Bytes";
      } else if (transfer->error[0] != '\0') {
        response.error = transfer->error.data();
      } else {
        response.error = curl_easy_strerror(code);
      }
    }
    transfer->done(std::move(response));
  };

  while (true) {
    std::deque<Job> jobs;
    {
      const std::lock_guard lock(mutex_);
      if (stopping_) break;
      jobs.swap(queued_);
    }
    for (Job& job : jobs) {
      std::string host = job.host;
      hosts[host].waiting.push_back(std::move(job));
    }
    dispatch();

    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg == CURLMSG_DONE) finish(message->easy_handle, message->data.result);
    }
    // The places that ended calls left are taken before the wait.
    const auto next = dispatch();
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next).count();
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(wait, 1, 1000)),
                    nullptr);
  }

  // Stopping: the calls still running end here, unanswered, when `running` goes; those waiting
  // for a place with `hosts`.
}

}  // namespace gw::wetterdienst
