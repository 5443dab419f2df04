// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/position_fetch.h"

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "wetterdienst/upstream/forecast_reply.h"
#include "wetterdienst/upstream/forecast_url.h"
#include "wetterdienst/upstream/site_reply.h"

namespace gw::wetterdienst {

// Answers the fetch for one position through a callback, either without a call or after one
// upstream GET. With a shared cache, Fetch follows its claim; otherwise FetchAlone checks the
// gate, the client's share and the budget of this process. Both may lead to CallUpstream, whose
// reply Interpret turns into a result. Some refusals close the gate, which Gated consults before
// later calls. Pending callbacks hold a bare pointer to this object, so it has to outlive them.
PositionFetch::PositionFetch(ServiceSettings settings, UpstreamGet get, FailureLog log,
                             Metrics& metrics, TemperatureCache& cache,
                             std::function<Clock::time_point()> now,
                             std::function<UpstreamBudget::Clock::time_point()> wallClock)
    : settings_(std::move(settings)),
      get_(std::move(get)),
      log_(std::move(log)),
      metrics_(metrics),
      cache_(cache),
      now_(std::move(now)),
      wallClock_(std::move(wallClock)),
      budget_(settings_.upstreamLimits),
      shares_(settings_.upstreamLimits, settings_.clientBudgetShare, settings_.rate.maxClients) {}

void PositionFetch::Fetch(PositionKey position, const ClientKey& payer,
                          std::function<void(WeatherResult)> done) {
  if (shared_ == nullptr) {
    FetchAlone(position, payer, std::move(done));
    return;
  }
  auto onClaim = [this, position, payer, done = std::move(done)](SharedCache::Claim claim) {
    using Kind = SharedCache::Claim::Kind;
    // Another instance's stale copy stands in, as one of this instance's own would, when the
    // fetch fails or the budget is spent.
    if (claim.value && claim.kind != Kind::kFresh) cache_.Remember(position, *claim.value);
    // Of these claims kFetch alone carries a duty here: its token has to be handed back through
    // Publish or Release on each path, or the right to call stays taken.
    switch (claim.kind) {
      case Kind::kFresh:
        done(std::move(*claim.value));
        return;
      case Kind::kSpent:
        // Both answers are a kBudgetSpent fault; they differ in the warning logged and in the
        // detail, which tell another instance's 429 from a used-up budget.
        done(claim.refused ? RefusedElsewhere(claim.retryAfter) : Spent(claim.retryAfter));
        return;
      case Kind::kAlone:
        FetchAlone(position, payer, done);
        return;
      case Kind::kShareSpent:
        done(Fault{Fault::Kind::kShareSpent, "Anteil des Clients aufgebraucht", claim.retryAfter});
        return;
      case Kind::kTooMany:
        done(Fault{Fault::Kind::kTooMany, "Rate des Clients aufgebraucht", claim.retryAfter});
        return;
      case Kind::kFetch:
        // Open-Meteo refused this instance (a 503's pause, or a 429 the store has lost): the
        // right goes back unused, for an instance that may call.
        if (auto gated = Gated()) {
          shared_->Release(position, claim.token);
          done(std::move(*gated));
          return;
        }
        CallUpstream(position, [this, position, token = std::move(claim.token),
                                done](const WeatherResult& result) {
          // A value is published before `done` runs. A Fault gives the right back instead, so the
          // position is not held by a call that brought nothing.
          if (const auto* observation = std::get_if<Observation>(&result)) {
            shared_->Publish(position, *observation, token);
          } else {
            shared_->Release(position, token);
          }
          done(result);
        });
        return;
    }
  };
  shared_->Lookup(position, payer, std::move(onClaim));
}

void PositionFetch::FetchAlone(PositionKey position, const ClientKey& payer,
                               std::function<void(WeatherResult)> done) {
  // The gate comes first, so that a call held back takes nothing from the budget or the client's
  // share.
  if (auto gated = Gated()) {
    done(std::move(*gated));
    return;
  }
  // Without the shared count each process counts for itself, so it limits itself to its part among
  // the known instances; 1 means the whole budget.
  const std::uint64_t share = shared_ != nullptr ? shared_->Instances() : 1;
  const auto now = wallClock_();
  // A client past its share takes nothing from the budget; but a budget spent for everyone is
  // the answer then (503, and the log's warning), as it is from Redis.
  if (const auto wait = shares_.Wait(payer, now, share)) {
    // With {3, 120} left, only the client is at its limit and gets kShareSpent. With {0, 120}, a
    // limit is used up for everyone, and the code goes on to Take for the answer.
    const auto left = budget_.Left(now, share);
    if (std::find(left.begin(), left.end(), 0U) == left.end()) {
      done(Fault{Fault::Kind::kShareSpent, "Anteil des Clients aufgebraucht", *wait});
      return;
    }
  }
  if (const auto wait = budget_.Take(now, share)) {
    done(Spent(*wait));
    return;
  }
  // Charged only after Take has granted the call, so a fetch the budget refuses costs the client
  // nothing.
  shares_.Charge(payer, now);
  CallUpstream(position, std::move(done));
}

// Each answer is counted, but only the first is logged: spentReported_ stays set until
// CallUpstream clears it.
Fault PositionFetch::Spent(std::chrono::milliseconds retryAfter) {
  if (!spentReported_) {
    std::string line = "Budget der Open-Meteo-Abrufe aufgebraucht (";
    for (std::size_t i = 0; i < settings_.upstreamLimits.size(); ++i) {
      if (i > 0) line += ", ";
      line += FormatUpstreamLimit(settings_.upstreamLimits[i]);
    }
    line += "): Positionen mit altem Wert bekommen ihn, andere 503 für " +
            std::to_string(WholeSeconds(retryAfter)) + " s";
    log_({Severity::kWarning, "Budget", std::move(line)});
    spentReported_ = true;
  }
  metrics_.CountSpent();
  return Fault{Fault::Kind::kBudgetSpent, "Budget aufgebraucht", retryAfter};
}

// The gate is asked with both clocks, because a 429's window ends at a wall-clock time while a
// pause runs on the steady clock. An empty result means that a call may go out.
std::optional<Fault> PositionFetch::Gated() {
  const auto wall = wallClock_();
  const auto wait = gate_.Closed(wall, now_());
  if (!wait) return std::nullopt;
  // A 429's window spends the calls as the budget does, and is answered as it is.
  if (gate_.ClosedUntil(wall)) {
    metrics_.CountSpent();
    return Fault{Fault::Kind::kBudgetSpent, "Open-Meteo hat abgelehnt (429)", *wait};
  }
  return Fault{Fault::Kind::kPaused, "Open-Meteo überlastet (503)", *wait};
}

// Warns once as Spent does, but with a flag of its own, so that neither message keeps the other
// out of the log.
Fault PositionFetch::RefusedElsewhere(std::chrono::milliseconds retryAfter) {
  if (!refusedReported_) {
    log_({Severity::kWarning, "Open-Meteo",
          "Open-Meteo hat eine andere Instanz mit 429 abgewiesen: keine Abrufe für " +
              std::to_string(WholeSeconds(retryAfter)) +
              " s; Positionen mit altem Wert bekommen ihn, andere 503"});
    refusedReported_ = true;
  }
  metrics_.CountSpent();
  return Fault{Fault::Kind::kBudgetSpent, "Open-Meteo hat abgelehnt (429)", retryAfter};
}

// A refusal has one of three results: a window closed here and told to the other instances, a
// pause kept in this process's gate, or a plain bad gateway that holds nothing back. Interpret has
// already counted the call as failed; the kind of refusal is counted in addition.
Fault PositionFetch::Refused(const UpstreamResponse& response) {
  const std::string reason = RefusalReason(response.body, settings_.apiKey);
  const RefusalKind kind = KindOfRefusal(response.status, reason);
  metrics_.CountRefusal(kind);
  std::string detail = "Status " + std::to_string(response.status);
  if (!reason.empty()) detail += " „" + reason + "“";
  const auto seconds = [](std::chrono::milliseconds wait) {
    return std::to_string(WholeSeconds(wait)) + " s";
  };
  if (const auto window = WindowOf(kind)) {
    // The rest of the window is spent for the address, whoever asks from it: every instance
    // stops until it ends.
    const auto wall = wallClock_();
    const auto end = WindowEnd(*window, wall);
    gate_.CloseUntil(end);
    if (shared_ != nullptr) shared_->CloseUpstream(*window, end);
    // Rounded up so that nobody is told to come back before the window ends: 1500.4 ms left become
    // 1501 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(end - wall);
    return Fault{Fault::Kind::kBudgetSpent, detail + ", kein Abruf für " + seconds(wait), wait};
  }
  if (kind == RefusalKind::kOverloaded || kind == RefusalKind::kConcurrent) {
    const auto pause = gate_.Pause(now_());
    return Fault{Fault::Kind::kPaused, detail + ", Pause von " + seconds(pause), pause};
  }
  return Fault{Fault::Kind::kBadGateway, detail};
}

void PositionFetch::CallUpstream(PositionKey position, std::function<void(WeatherResult)> done) {
  // A call going out means that fetching is possible again, so both once-only warnings may be
  // logged anew.
  spentReported_ = false;
  refusedReported_ = false;
  const bool site = !settings_.siteService.empty();
  get_(site ? SiteWeatherUrl(settings_.siteService, position)
            : ForecastUrl(settings_.upstreamBase, position, settings_.apiKey),
       [this, position, site, done = std::move(done)](const UpstreamResponse& response) {
         // Counted before `done` runs, so whoever is called back already finds this call in
         // CallsEnded.
         ++callsEnded_;
         const WeatherResult result = Interpret(response, position);
         if (const auto* fault = std::get_if<Fault>(&result)) {
           // Once per failed call, whoever waited for it; the position stays out of the log.
           std::string line =
               std::string(site ? "Abruf beim Wetterdienst des Standorts" : "Open-Meteo-Abruf") +
               " fehlgeschlagen (" + Redacted(fault->detail) + "), ";
           const auto age = cache_.StaleAge(position);
           if (age) {
             line +=
                 "beantwortet mit dem Wert von vor " +
                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(*age).count()) +
                 " s";
           } else {
             line += "beantwortet mit " + std::to_string(StatusOf(fault->kind));
           }
           // A value standing in keeps the button working: a warning; an error box is an error.
           log_({age ? Severity::kWarning : Severity::kError, site ? "Standort" : "Open-Meteo",
                 std::move(line)});
         }
         // Comes after the log line, which describes the cache as it was before `done` could
         // change it.
         done(result);
       });
}

std::string PositionFetch::Redacted(std::string text) const {
  // libcurl's messages name hosts, not URLs; should one ever carry the URL, the key stays out.
  if (settings_.apiKey.empty()) return text;
  for (std::size_t at = text.find(settings_.apiKey); at != std::string::npos;
       at = text.find(settings_.apiKey, at)) {
    text.replace(at, settings_.apiKey.size(), "***");
  }
  return text;
}

// Counts the call's outcome and duration once on each path. A site's refusals become Faults
// without touching the gate, while Open-Meteo's go through Refused and may close it.
WeatherResult PositionFetch::Interpret(const UpstreamResponse& response, PositionKey position) {
  const double seconds = response.elapsed.count();
  if (!settings_.siteService.empty()) {
    WeatherResult result = ReadSiteAnswer(response, position);
    auto kind = Metrics::Upstream::kOk;
    if (const auto* fault = std::get_if<Fault>(&result)) {
      // Bad XML under status 200 counts as unusable, a 503 as failed. The timeout is tested first,
      // so a site's 504, which ReadSiteAnswer makes a kTimeout, counts as a timeout although a
      // reply came.
      const bool answered =
          response.outcome == UpstreamResponse::Outcome::kReply && response.status == 200;
      kind = fault->kind == Fault::Kind::kTimeout ? Metrics::Upstream::kTimeout
             : answered                           ? Metrics::Upstream::kUnusable
                                                  : Metrics::Upstream::kFailed;
    }
    metrics_.CountUpstream(kind, seconds);
    return result;
  }
  switch (response.outcome) {
    case UpstreamResponse::Outcome::kTimeout:
      metrics_.CountUpstream(Metrics::Upstream::kTimeout, seconds);
      return Fault{Fault::Kind::kTimeout, response.error};
    case UpstreamResponse::Outcome::kFailed:
      metrics_.CountUpstream(Metrics::Upstream::kFailed, seconds);
      return Fault{Fault::Kind::kBadGateway, response.error};
    case UpstreamResponse::Outcome::kReply:
      break;
  }
  if (response.status != 200) {
    metrics_.CountUpstream(Metrics::Upstream::kFailed, seconds);
    return Refused(response);
  }
  // Any 200 is reported to the gate as a success, even when ReadForecast then finds the body
  // unusable.
  gate_.Succeeded();
  WeatherResult result = ReadForecast(response.body);
  metrics_.CountUpstream(std::holds_alternative<Observation>(result) ? Metrics::Upstream::kOk
                                                                     : Metrics::Upstream::kUnusable,
                         seconds);
  return result;
}

void PositionFetch::AddGauges(Metrics::Gauges& gauges) const {
  // Asked directly and not through Gated, which would raise the spent count; an open gate is shown
  // as zero.
  gauges.upstreamClosed =
      gate_.Closed(wallClock_(), now_()).value_or(std::chrono::milliseconds::zero());
  const bool sharing = shared_ != nullptr && shared_->Reachable();
  if (shared_ != nullptr) {
    gauges.shared = sharing ? Metrics::Shared::kReachable : Metrics::Shared::kUnreachable;
    gauges.instances = shared_->Instances();
  }
  std::vector<std::uint64_t> left;
  if (sharing) left = shared_->BudgetLeft();
  // Without a reachable shared cache `left` is still empty, and a shared answer may differ in
  // length from the configured limits. Either way this process's budget is shown instead, since
  // the loop below pairs both lists by index.
  if (left.size() != settings_.upstreamLimits.size()) {
    left = budget_.Left(wallClock_(), shared_ != nullptr ? shared_->Instances() : 1);
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    gauges.budget.emplace_back(settings_.upstreamLimits[i].period, left[i]);
  }
}

}  // namespace gw::wetterdienst
