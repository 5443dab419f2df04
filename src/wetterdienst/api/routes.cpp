// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/api/routes.h"

#include <algorithm>
#include <cstdint>
#include <variant>

#include "wetterdienst/api/position_query.h"
#include "wetterdienst/api/weather_xml.h"

namespace gw::wetterdienst {
namespace {

constexpr char kXml[] = "application/xml; charset=utf-8";
constexpr char kPrometheusText[] = "text/plain; version=0.0.4; charset=utf-8";

Answer Ok(std::string contentType, std::string body) {
  return {200, "OK", std::move(contentType), std::move(body), {}};
}

// A refusal of the client that asked, not of the position.
bool RefusesClient(const WeatherResult& result) {
  const auto* fault = std::get_if<Fault>(&result);
  return fault != nullptr &&
         (fault->kind == Fault::Kind::kShareSpent || fault->kind == Fault::Kind::kTooMany);
}

// The refusal of a fault that knows when to ask again, with that as its Retry-After (at least
// a second).
Answer AfterItsWait(const Fault& fault, std::string reason) {
  Answer answer = Refusal(StatusOf(fault.kind), std::move(reason));
  answer.headers.emplace_back(
      "Retry-After", std::to_string(std::max<std::int64_t>(1, WholeSeconds(fault.retryAfter))));
  return answer;
}

}  // namespace

Routes::Routes(Settings settings, UpstreamGet get, FailureLog log,
               std::function<Clock::time_point()> now,
               std::function<UpstreamBudget::Clock::time_point()> wallClock)
    : settings_(std::move(settings)),
      log_(std::move(log)),
      now_(std::move(now)),
      limiter_(settings_.rate),
      fetch_(settings_, std::move(get), log_, metrics_, cache_, now_, std::move(wallClock)),
      cache_(
          settings_.cache,
          // Runs inside cache_.Lookup, when that starts a fetch: for the client asking now.
          [this](PositionKey position, std::function<void(WeatherResult)> done) {
            fetch_.Fetch(position, asking_, std::move(done));
          },
          now_) {}

void Routes::Handle(Method method, std::string_view target, const Client& client, Reply reply) {
  const std::size_t question = target.find('?');
  const std::string_view path = target.substr(0, question);
  const std::string_view query =
      question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  const bool monitoring = (path == kHealthPath || path == kMetricsPath) &&
                          (client.loopback || client.balancer || settings_.metricsFromAnywhere);
  if (!monitoring && !limiter_.Allow(client.key, now_())) {
    Answer answer = Refusal(429, "Zu viele Anfragen");
    answer.headers.emplace_back("Retry-After",
                                std::to_string(RetryAfterSeconds(settings_.rate.perSecond)));
    reply(answer);
    return;
  }
  if (path != kWeatherPath && !monitoring) {
    reply(Refusal(404, "Nicht gefunden"));
    return;
  }
  if (method == Method::kOther) {
    Answer answer = Refusal(405, "Methode nicht erlaubt");
    answer.headers.emplace_back("Allow", "GET, HEAD");
    reply(answer);
    return;
  }
  if (path == kHealthPath) {
    reply(Ok(kPlainText, "ok\n"));
    return;
  }
  if (path == kMetricsPath) {
    reply(Ok(kPrometheusText, metrics_.PrometheusText(Gauges())));
    return;
  }

  const ParsedQuery parsed = ParseWeatherQuery(query);
  if (const auto* bad = std::get_if<BadQuery>(&parsed)) {
    reply(Refusal(400, bad->reason));
    return;
  }
  const PositionKey position = std::get<PositionKey>(parsed);
  // The usual case first, without a waiter to keep.
  if (const Observation* fresh = cache_.Fresh(position)) {
    metrics_.CountLookup(TemperatureCache::Source::kHit);
    reply(ForObservation(position, *fresh));
    return;
  }
  Look(position, client.key, std::move(reply), true);
}

void Routes::Look(PositionKey position, const ClientKey& client, Reply reply, bool again) {
  asking_ = client;
  cache_.Lookup(position, [this, position, client, again, reply = std::move(reply)](
                              const WeatherResult& result, TemperatureCache::Source source) {
    // The client that started the fetch was refused, which says nothing about one that only
    // waited for it: that one asks for itself (and pays, if its lookup fetches).
    if (again && source == TemperatureCache::Source::kShared && RefusesClient(result)) {
      Look(position, client, reply, false);
      return;
    }
    metrics_.CountLookup(source);
    reply(ForResult(position, result));
  });
}

Metrics::Gauges Routes::Gauges() const {
  Metrics::Gauges gauges{cache_.Entries(), cache_.Fetching()};
  fetch_.AddGauges(gauges);
  return gauges;
}

const Answer& Routes::ForObservation(PositionKey position, const Observation& observation) {
  if (const auto found = readyAnswers_.find(position);
      found != readyAnswers_.end() && found->second.observation.celsius == observation.celsius &&
      found->second.observation.time == observation.time) {
    return found->second.answer;
  }
  // Bounded like the cache; positions no longer asked for go with the rest.
  if (readyAnswers_.size() >= std::max<std::size_t>(settings_.cache.maxEntries, 1))
    readyAnswers_.clear();
  ReadyAnswer& ready = readyAnswers_[position];
  ready.observation = observation;
  ready.answer = Ok(kXml, WeatherXml(position, observation));
  return ready.answer;
}

Answer Routes::ForResult(PositionKey position, const WeatherResult& result) {
  // Made afresh: a value just fetched is kept ready only once it is asked for again, so that
  // positions asked for once cost no answer kept besides their cache entry.
  if (const auto* observation = std::get_if<Observation>(&result)) {
    return Ok(kXml, WeatherXml(position, *observation));
  }
  const bool site = !settings_.siteService.empty();
  const auto& fault = std::get<Fault>(result);
  switch (fault.kind) {
    case Fault::Kind::kTimeout:
      return Refusal(StatusOf(fault.kind),
                     site ? "Wetterdienst des Standorts antwortet nicht rechtzeitig"
                          : "Open-Meteo antwortet nicht rechtzeitig");
    case Fault::Kind::kBadGateway:
      return Refusal(StatusOf(fault.kind),
                     site ? "Keine Temperatur vom Wetterdienst des Standorts erhalten"
                          : "Keine Temperatur von Open-Meteo erhalten");
    case Fault::Kind::kOverloaded: {
      if (overloadReportedAt_ != fetch_.CallsEnded()) {
        log_({Severity::kWarning, "Abrufe",
              "schon " + std::to_string(settings_.cache.maxFetches) +
                  " Abrufe bei Open-Meteo zugleich, weitere Positionen bekommen 503"});
        overloadReportedAt_ = fetch_.CallsEnded();
      }
      Answer answer = Refusal(StatusOf(fault.kind), "Wetterdienst ist ausgelastet");
      answer.headers.emplace_back("Retry-After", "1");
      return answer;
    }
    case Fault::Kind::kBudgetSpent:
      return AfterItsWait(fault, "Open-Meteo-Kontingent aufgebraucht");
    case Fault::Kind::kPaused:
      return AfterItsWait(fault, "Open-Meteo ist überlastet");
    case Fault::Kind::kShareSpent:
      return AfterItsWait(fault, "Zu viele neue Positionen");
    case Fault::Kind::kTooMany:
      return AfterItsWait(fault, "Zu viele Anfragen");
    case Fault::Kind::kSiteBusy:
      // The site's wait passed on: its budget or its load is the whole site's.
      return AfterItsWait(fault, "Wetterdienst des Standorts ist ausgelastet");
  }
  return Refusal(500, "Interner Fehler");
}

}  // namespace gw::wetterdienst
