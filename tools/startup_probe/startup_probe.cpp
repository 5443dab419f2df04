// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Launches a program on the X display named by DISPLAY and reports, in milliseconds after the
// launch, when its first top-level window was mapped, when that window was first painted and
// when its painting settled, plus the program's resident memory a while after the mapping:
//
//   gradwandler_startup_probe [--timeout-ms N] [--settle-ms N] [--rss-after-ms N]
//                             [--] PROGRAM [ARGUMENT...]
//
// prints one line on standard output:
//
//   map_ms=123.4 paint_ms=130.2 settled_ms=140.0 rss_kb=45678 width=1018 height=761
//
// Everything is driven by events, nothing is polled on a timer: the root window's
// SubstructureNotify events tell about each new top-level window and its mapping (no window
// manager runs, so the program's windows are the root's children), a DAMAGE object on each new
// window tells when something is drawn into it, and a pidfd tells when the program ends. The
// only time-outs are the quiet period that counts as "settled", the wait before reading the
// memory and the overall limit.
//
// The program's standard output goes to the probe's standard error so that the result line
// stays alone on standard output. Exit status: 0 measured, 1 could not measure, 2 bad usage.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options {
  double timeoutMs = 20000;
  double settleMs = 250;
  double rssAfterMs = 1000;
  // How long the program may take to end after SIGTERM before it is killed.
  double termGraceMs = 2000;
  std::vector<char*> command;
};

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Usage(const char* message) {
  std::fprintf(stderr, "startup_probe: %s\n", message);
  std::fprintf(stderr,
               "usage: startup_probe [--timeout-ms N] [--settle-ms N] [--rss-after-ms N] [--] "
               "PROGRAM [ARGUMENT...]\n");
  std::exit(2);
}

double ParseMs(const char* text) {
  double value = 0;
  const char* end = text + std::strlen(text);
  auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end || !(value >= 0)) Usage("a time must be a number >= 0");
  return value;
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.substr(0, 2) != "--") break;
    if (i + 1 >= argc) Usage("an option lacks its value");
    if (arg == "--timeout-ms") {
      options.timeoutMs = ParseMs(argv[++i]);
    } else if (arg == "--settle-ms") {
      options.settleMs = ParseMs(argv[++i]);
    } else if (arg == "--rss-after-ms") {
      options.rssAfterMs = ParseMs(argv[++i]);
    } else {
      Usage("unknown option");
    }
  }
  if (i >= argc) Usage("no program given");
  options.command.assign(argv + i, argv + argc);
  options.command.push_back(nullptr);
  return options;
}

// VmRSS of the process in kB, or nothing once the process is gone.
std::optional<long> ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return std::nullopt;
}

struct Child {
  pid_t pid = -1;
  int pidfd = -1;
};

// The program's clock starts just before the fork. The program dies with the probe, so an
// interrupted measurement leaves nothing behind on the display.
Child Launch(const Options& options) {
  Child child;
  child.pid = fork();
  if (child.pid < 0) {
    std::perror("startup_probe: fork");
    std::exit(1);
  }
  if (child.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execvp(options.command[0], options.command.data());
    std::fprintf(stderr, "startup_probe: cannot run %s: %s\n", options.command[0],
                 std::strerror(errno));
    _exit(127);
  }
  // Through syscall(): some glibc versions declare pidfd_open without C linkage for C++.
  child.pidfd = static_cast<int>(syscall(SYS_pidfd_open, child.pid, 0));
  if (child.pidfd < 0) {
    std::perror("startup_probe: pidfd_open");
    kill(child.pid, SIGKILL);
    std::exit(1);
  }
  return child;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Ends the program: SIGTERM, then SIGKILL if it is still there after the grace period.
void Terminate(const Child& child, double graceMs) {
  kill(child.pid, SIGTERM);
  pollfd fd{child.pidfd, POLLIN, 0};
  if (poll(&fd, 1, static_cast<int>(graceMs)) == 0) kill(child.pid, SIGKILL);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.pidfd);
}

struct Window {
  xcb_damage_damage_t damage = XCB_NONE;
  int width = 0;
  int height = 0;
};

struct Measurement {
  xcb_window_t window = XCB_NONE;  // the first mapped top-level window
  double mapMs = NAN;
  double paintMs = NAN;
  double lastDamageMs = NAN;
  double settledMs = NAN;
  std::optional<long> rssKb;
  int width = 0;
  int height = 0;
};

class Probe {
 public:
  explicit Probe(const Options& options) : options_(options) {}
  ~Probe() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
  }

  // Connects and watches the root window; returns an error message or an empty string.
  std::string Connect() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_) != 0) {
      const char* display = std::getenv("DISPLAY");
      return std::string("cannot connect to the X display ") + (display ? display : "(unset)");
    }
    // The program must not inherit the probe's connection.
    fcntl(xcb_get_file_descriptor(connection_), F_SETFD, FD_CLOEXEC);

    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (damage == nullptr || damage->present == 0) return "the X server lacks DAMAGE";
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    // The extension refuses requests from a client that has not told its version.
    std::unique_ptr<xcb_damage_query_version_reply_t, decltype(&std::free)> version(
        xcb_damage_query_version_reply(
            connection_,
            xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION,
                                     XCB_DAMAGE_MINOR_VERSION),
            nullptr),
        &std::free);
    if (!version) return "DAMAGE did not tell its version";

    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_void_cookie_t selected =
        xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so the selection is in force before the program starts.
    if (xcb_generic_error_t* error = xcb_request_check(connection_, selected)) {
      std::free(error);
      return "cannot watch the root window";
    }
    return {};
  }

  // Runs the program until the measurement is complete; returns an error message or an empty
  // string.
  std::string Run(Measurement& m) {
    const double start = NowMs();
    Child child = Launch(options_);
    std::string error;

    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        Handle(event, NowMs() - start, m);
        std::free(event);
      }
      if (xcb_connection_has_error(connection_) != 0) {
        error = "lost the connection to the X display";
        break;
      }
      const double now = NowMs() - start;
      if (!std::isnan(m.mapMs) && !m.rssKb && now >= m.mapMs + options_.rssAfterMs) {
        m.rssKb = ResidentKb(child.pid);
        if (!m.rssKb) {
          error = "cannot read the program's VmRSS";
          break;
        }
      }
      if (!std::isnan(m.paintMs) && std::isnan(m.settledMs) &&
          now >= m.lastDamageMs + options_.settleMs) {
        m.settledMs = m.lastDamageMs;
      }
      if (m.rssKb && !std::isnan(m.settledMs)) break;
      if (now >= options_.timeoutMs) {
        error =
            Missing(m) + " within " + std::to_string(static_cast<long>(options_.timeoutMs)) + " ms";
        break;
      }

      double wake = options_.timeoutMs;
      if (!std::isnan(m.mapMs) && !m.rssKb) wake = std::min(wake, m.mapMs + options_.rssAfterMs);
      if (!std::isnan(m.paintMs) && std::isnan(m.settledMs))
        wake = std::min(wake, m.lastDamageMs + options_.settleMs);
      xcb_flush(connection_);
      std::array<pollfd, 2> fds{
          {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {child.pidfd, POLLIN, 0}}};
      const int waitMs = static_cast<int>(std::ceil(std::max(0.0, wake - now)));
      if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) {
        error = std::string("poll: ") + std::strerror(errno);
        break;
      }
      if ((fds[1].revents & POLLIN) != 0) {
        int status = 0;
        waitpid(child.pid, &status, 0);
        close(child.pidfd);
        return std::string(options_.command[0]) + " ended (" + DescribeStatus(status) +
               ") before the measurement was complete; " + Missing(m);
      }
    }
    Terminate(child, options_.termGraceMs);
    return error;
  }

 private:
  // What the measurement still lacks, for the error message.
  static std::string Missing(const Measurement& m) {
    if (std::isnan(m.mapMs)) return "no top-level window was mapped";
    if (std::isnan(m.paintMs)) return "the mapped window was never painted";
    if (!m.rssKb) return "VmRSS was not read yet";
    return "the painting did not settle";
  }

  void Watch(xcb_window_t window, int width, int height) {
    Window& w = windows_[window];
    w.width = width;
    w.height = height;
    if (w.damage != XCB_NONE) return;
    // NonEmpty reports once per batch of drawing; subtracting the damage re-arms it, which
    // is what lets the quiet period after the last paint be seen.
    w.damage = xcb_generate_id(connection_);
    xcb_damage_create(connection_, w.damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  }

  // X errors arrive here too (type 0); they can only be about windows that vanished before a
  // request about them reached the server, which does not matter to the measurement.
  void Handle(xcb_generic_event_t* event, double now, Measurement& m) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CREATE_NOTIFY) {
      auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
      if (e->parent == root_) Watch(e->window, e->width, e->height);
    } else if (type == XCB_CONFIGURE_NOTIFY) {
      auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      auto it = windows_.find(e->window);
      if (it != windows_.end()) {
        it->second.width = e->width;
        it->second.height = e->height;
      }
    } else if (type == XCB_DESTROY_NOTIFY) {
      // The server frees the damage object along with its window.
      windows_.erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
    } else if (type == XCB_MAP_NOTIFY) {
      auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
      // Override-redirect windows are pop-ups and tool tips, not the program's window.
      if (e->event != root_ || e->override_redirect != 0 || m.window != XCB_NONE) return;
      m.window = e->window;
      m.mapMs = now;
      if (windows_.find(e->window) == windows_.end()) Watch(e->window, 0, 0);
    } else if (type == damageEvent_) {
      auto* e = reinterpret_cast<xcb_damage_notify_event_t*>(event);
      xcb_damage_subtract(connection_, e->damage, XCB_NONE, XCB_NONE);
      if (e->drawable != m.window || m.window == XCB_NONE) return;
      if (std::isnan(m.paintMs)) m.paintMs = now;
      m.lastDamageMs = now;
    }
    if (m.window != XCB_NONE) {
      auto it = windows_.find(m.window);
      if (it != windows_.end()) {
        m.width = it->second.width;
        m.height = it->second.height;
      }
    }
  }

  const Options& options_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  uint8_t damageEvent_ = 0;
  std::map<xcb_window_t, Window> windows_;
};

}  // namespace

int main(int argc, char* argv[]) {
  const Options options = ParseOptions(argc, argv);
  Probe probe(options);
  if (std::string error = probe.Connect(); !error.empty()) {
    std::fprintf(stderr, "startup_probe: %s\n", error.c_str());
    return 1;
  }
  Measurement m;
  if (std::string error = probe.Run(m); !error.empty()) {
    std::fprintf(stderr, "startup_probe: %s\n", error.c_str());
    return 1;
  }
  std::printf("map_ms=%.1f paint_ms=%.1f settled_ms=%.1f rss_kb=%ld width=%d height=%d\n", m.mapMs,
              m.paintMs, m.settledMs, *m.rssKb, m.width, m.height);
  return 0;
}
