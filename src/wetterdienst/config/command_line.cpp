// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/config/command_line.h"

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/program_options.hpp>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "wetterdienst/config/upstream_address.h"

namespace gw::wetterdienst {
namespace {

namespace po = boost::program_options;

// Turns the command line into checked settings, and words each refusal in German. Options binds
// every flag to a field of Flags, with defaults taken from a default CommandLine; ParseCommandLine
// lets Boost fill those fields, then checks ranges and contradictions and copies them over. It
// opens no files: ReadSecrets does that afterwards and judges the Redis connection once the
// password is known. ApplyConfiguredSiteService also runs on a parsed line, because it relies on
// the marks of which flags were given. Refusals leave as std::invalid_argument, mostly through
// Require.
constexpr char kUsage[] =
    "Aufruf: gradwandler-wetterdienst [Optionen]\n"
    "\n"
    "Beantwortet die Wetterabfrage von Gradwandler (GET /data/2.5/weather?lat=..&lon=..) mit der\n"
    "aktuellen Lufttemperatur von Open-Meteo (Weather data by Open-Meteo.com, CC BY 4.0).\n"
    "Von systemd per Socket-Aktivierung gestartet, nimmt er dessen Sockets statt --listen/--port\n"
    "und beendet sich nach --idle-exit Sekunden ohne Verbindung (Vorgabe dann 300).\n"
    "Als root gestartet, wechselt er nach dem Binden zum Benutzer --user.\n"
    "Zeiten in Sekunden (auch mit Nachkommastellen).\n";

// Everything the service reads from its command line, in flag units. Whole numbers are read
// signed and their range checked afterwards: read as unsigned, "-1" would wrap to a huge bound.
struct Flags {
  // Each --listen adds an address; the first one given replaces the default list instead of
  // extending it.
  std::vector<std::string> listen;
  // Wide and signed, so that 70000 or -1 arrives as typed and is refused by Count instead of being
  // cut to 16 bits.
  std::int64_t port = 0;
  std::string upstream;
  double upstreamTimeout = 0;
  std::int64_t upstreamMaxBytes = 0;
  double cacheTime = 0;
  std::int64_t cacheEntries = 0;
  std::int64_t maxFetches = 0;
  std::int64_t headerLimit = 0;
  std::int64_t maxConnections = 0;
  // Has no default of its own: when the flag is absent, ParseCommandLine derives the value from
  // maxConnections.
  std::int64_t maxConnectionsPerClient = 0;
  double idleTimeout = 0;
  double requestTimeout = 0;
  double writeTimeout = 0;
  double rate = 0;
  double burst = 0;
  std::int64_t rateClients = 0;
  double staleIfError = 0;
  // Meaningful only when the flag was given: 0 then means never, while an absent flag leaves the
  // choice to IdleExitAfter.
  double idleExit = 0;
  bool systemdSockets = false;
  bool metricsFromAnywhere = false;
  std::vector<std::string> allowHosts;
  std::string user;
  std::string sharedCache;
  std::string sharedCachePasswordFile;
  std::string sharedCacheCaFile;
  bool sharedCacheUnauthenticated = false;
  double sharedCacheTimeout = 0;
  // Empty means that no flag was given: the free use's limits then stay, or none apply with an API
  // key or a site service.
  std::vector<std::string> upstreamLimits;
  std::int64_t clientBudgetShare = 0;
  std::vector<std::string> proxyFrom;
  std::string apiKeyFile;
  // Empty both when the flag is absent and when it was given as empty; ParseCommandLine tells the
  // two apart by the option's count.
  std::string siteService;
  // Has no default here, because the right one depends on whether an API key or a site service is
  // in use.
  std::int64_t upstreamConcurrency = 0;
};

// Bounds of the rate flags. Below the least rate a refused client would wait days for its
// next request; beyond the greatest, the limit means nothing on any machine.
constexpr double kLeastRate = 0.001;
constexpr double kGreatestRate = 1'000'000;
constexpr double kGreatestBurst = 1'000'000;
// The upper bound of SecondsOrNever, 24 times 3,600 seconds. The refusal text there spells the
// number out, so both change together.
constexpr double kDay = 86'400;

// The returned description holds pointers into `f`, so `f` must outlive every use of it. The
// fields are written by po::notify, not while parsing. Since the defaults come from the settings
// types themselves, the help shows what the service really uses.
po::options_description Options(Flags& f) {
  const CommandLine defaults;
  const Settings& s = defaults.settings;
  // Gives any duration as fractional seconds, the unit of the flags: 1,500 ms become 1.5.
  const auto seconds = [](auto duration) {
    return std::chrono::duration<double>(duration).count();
  };
  // A default with a fraction, as it is written on a command line (0.2, not 0.20000000000000001).
  const auto secondsText = [](std::chrono::milliseconds duration) {
    // Whole seconds first, then the remaining milliseconds: 200 ms give "0" and a rest of 200, in
    // the end "0.2".
    std::string text = std::to_string(duration.count() / 1000);
    if (const auto rest = duration.count() % 1000; rest != 0) {
      // Adding 1000 keeps the leading zeros of the rest: 50 becomes "1050", then "050", and after
      // trimming "05", so the text reads 0.05 and not 0.5. The rest is not zero here, so the
      // trimming loop meets a digit to stop at.
      std::string fraction = std::to_string(1000 + rest).substr(1);
      while (fraction.back() == '0') fraction.pop_back();
      text += "." + fraction;
    }
    return text;
  };
  // Every default bound is far below 2^63, so it shows unchanged as a signed flag.
  const auto whole = [](std::size_t bound) { return static_cast<std::int64_t>(bound); };
  // Options without a default_value leave no entry when they are not given, so values.count tells
  // whether they were. For those with one the count is always 1, and defaulted() has to be asked
  // instead. Giving an option a default, or taking it away, therefore means changing its test in
  // ParseCommandLine too.
  po::options_description options("Optionen");
  // clang-format off
  options.add_options()
    ("help,h", "diese Hilfe zeigen")
    ("version", "die Version zeigen")
    ("listen", po::value(&f.listen)->composing()
                   ->default_value(defaults.listenAddresses, defaults.listenAddresses.front())
                   ->value_name("ADRESSE"),
     "Adresse, auf der er lauscht (0.0.0.0 oder :: für alle); mehrmals für mehrere Adressen")
    ("port", po::value(&f.port)->default_value(defaults.port)->value_name("PORT"), "TCP-Port")
    ("upstream", po::value(&f.upstream)->default_value(std::string(kOpenMeteoBase))->value_name("URL"),
     "Basis-URL von Open-Meteo (auch ein eigener Server)")
    ("upstream-timeout", po::value(&f.upstreamTimeout)->default_value(seconds(s.upstream.timeout))->value_name("SEKUNDEN"),
     "Höchstdauer eines Abrufs bei Open-Meteo; danach 504")
    ("upstream-concurrency", po::value(&f.upstreamConcurrency)->value_name("ANZAHL"),
     "so viele Abrufe laufen zugleich je Upstream-Host; weitere warten der Reihe nach, jeder "
     "höchstens --upstream-timeout lang (danach 504). Vorgabe: 1, so viele, wie Open-Meteo bei "
     "freier Nutzung je Adresse zugleich ausführt; mit --api-key-file 2")
    ("upstream-max-bytes", po::value(&f.upstreamMaxBytes)->default_value(whole(s.upstream.maxBodyBytes))->value_name("BYTES"),
     "größte angenommene Antwort von Open-Meteo")
    ("cache-time", po::value(&f.cacheTime)->default_value(seconds(s.service.cache.lifetime))->value_name("SEKUNDEN"),
     "so lange gilt eine abgerufene Temperatur je Position (0,01 Grad)")
    ("cache-entries", po::value(&f.cacheEntries)->default_value(whole(s.service.cache.maxEntries))->value_name("ANZAHL"),
     "höchstens so viele Positionen im Cache")
    ("max-fetches", po::value(&f.maxFetches)->default_value(whole(s.service.cache.maxFetches))->value_name("ANZAHL"),
     "höchstens so viele Positionen zugleich im Abruf bei Open-Meteo, laufend oder wartend "
     "(siehe --upstream-concurrency); darüber 503")
    ("header-limit", po::value(&f.headerLimit)->default_value(whole(s.server.headerLimit))->value_name("BYTES"),
     "größter Anfragekopf in Bytes; darüber 431")
    ("max-connections", po::value(&f.maxConnections)->default_value(whole(s.server.maxConnections))->value_name("ANZAHL"),
     "höchstens so viele offene Verbindungen")
    ("max-connections-per-client", po::value(&f.maxConnectionsPerClient)->value_name("ANZAHL"),
     "höchstens so viele offene Verbindungen je Client (IPv4-Adresse, IPv6-/64-Netz); Vorgabe: "
     "ein 32stel von --max-connections, mindestens 1")
    ("idle-timeout", po::value(&f.idleTimeout)->default_value(seconds(s.server.idleTimeout))->value_name("SEKUNDEN"),
     "Verbindung ohne Anfrage wird nach dieser Zeit geschlossen")
    ("request-timeout", po::value(&f.requestTimeout)->default_value(seconds(s.server.requestTimeout))->value_name("SEKUNDEN"),
     "Zeit vom ersten Byte bis zum Ende des Anfragekopfs")
    ("write-timeout", po::value(&f.writeTimeout)->default_value(seconds(s.server.writeTimeout))->value_name("SEKUNDEN"),
     "Zeit zum Senden einer Antwort")
    ("rate", po::value(&f.rate)->default_value(s.service.rate.perSecond)->value_name("PRO_SEKUNDE"),
     "Anfragen je Sekunde und Client auf Dauer (0.001 bis 1000000); 0 schaltet die Grenze ab; "
     "darüber 429")
    ("burst", po::value(&f.burst)->default_value(s.service.rate.burst)->value_name("ANZAHL"),
     "so viele Anfragen darf ein Client nach einer Pause auf einmal stellen")
    ("rate-clients", po::value(&f.rateClients)->default_value(whole(s.service.rate.maxClients))->value_name("ANZAHL"),
     "so viele Clients merkt sich die Ratenbegrenzung")
    ("stale-if-error", po::value(&f.staleIfError)->default_value(seconds(s.service.cache.staleIfError))->value_name("SEKUNDEN"),
     "scheitert Open-Meteo, antwortet der letzte Wert der Position, solange er höchstens so alt ist; 0 schaltet das ab")
    ("idle-exit", po::value(&f.idleExit)->value_name("SEKUNDEN"),
     "beendet sich nach so langer Zeit ohne Verbindung und ohne Abruf; 0: nie; Vorgabe: 300 bei "
     "Socket-Aktivierung, sonst nie")
    ("allow-host", po::value(&f.allowHosts)->composing()->value_name("NAME"),
     "Hostname (oder Adresse), unter dem Clients aus dem Netz ihn fragen; mehrmals für mehrere. "
     "Sonst beantwortet er nur localhost, 127.0.0.1 und [::1]; jeder andere Host bekommt 421")
    ("systemd-sockets", po::bool_switch(&f.systemdSockets),
     "nur die Sockets bedienen, die systemd übergibt; übergibt es keine, endet er mit einem "
     "Fehler, statt selbst auf --listen/--port zu lauschen (so startet ihn die systemd-Unit)")
    ("metrics-from-anywhere", po::bool_switch(&f.metricsFromAnywhere),
     "/healthz und /metrics für jeden Client; sonst nur über Loopback (andere bekommen 404)")
    ("user", po::value(&f.user)->default_value(defaults.user)->value_name("NAME"),
     "Benutzer, zu dem er wechselt, wenn er als root startet")
    ("upstream-limit", po::value(&f.upstreamLimits)->composing()->value_name("ANZAHL/ZEITRAUM"),
     "höchstens so viele Abrufe bei Open-Meteo je Zeitraum (s, min, h, d; etwa 600/min); mehrmals "
     "für mehrere Grenzen. Vorgabe: die der freien Nutzung, 600/min, 5000/h und 10000/d. Ist es "
     "aufgebraucht, antwortet ein alter Wert der Position oder 503 mit Retry-After. Mit "
     "--shared-cache zählen alle Instanzen gemeinsam")
    ("client-budget-share", po::value(&f.clientBudgetShare)->default_value(static_cast<std::int64_t>(s.service.clientBudgetShare))->value_name("PROZENT"),
     "so viel Prozent jeder Grenze von --upstream-limit darf ein Client mit neuen Positionen "
     "verbrauchen (mindestens 1 Abruf); darüber bekommt er für neue Positionen 429, Werte aus dem "
     "Cache und alte Werte weiter. 100 schaltet das ab. Mit --shared-cache zählen alle "
     "Instanzen gemeinsam, ebenso --rate und --burst")
    ("api-key-file", po::value(&f.apiKeyFile)->value_name("DATEI"),
     "Datei mit dem API-Schlüssel von Open-Meteo für die kommerzielle Nutzung; die Abrufe gehen "
     "dann an https://customer-api.open-meteo.com, und nur dieses --upstream ist erlaubt. Ohne "
     "--upstream-limit gilt dann kein Budget")
    ("shared-cache", po::value(&f.sharedCache)->value_name("URL"),
     "Redis, den sich mehrere Instanzen hinter einem Load-Balancer teilen: unix:///PFAD, "
     "rediss://[BENUTZER@]HOST[:PORT][/DB] (TLS) oder redis://…; Cache, Abrufe und Budget "
     "gemeinsam. Über TCP nur mit Passwort, redis:// nur zu Loopback. Ist Redis fort, arbeitet "
     "jede Instanz allein weiter (nur unter Linux)")
    ("shared-cache-password-file", po::value(&f.sharedCachePasswordFile)->value_name("DATEI"),
     "Datei mit dem Passwort für Redis; sonst aus der Umgebungsvariablen "
     "WETTERDIENST_REDIS_PASSWORD, wenn gesetzt (sie wird nach dem Lesen aus der Umgebung "
     "entfernt)")
    ("shared-cache-ca-file", po::value(&f.sharedCacheCaFile)->value_name("DATEI"),
     "Zertifikate (PEM) der CA, gegen die rediss:// das Zertifikat und den Namen von Redis "
     "prüft; Vorgabe: die CAs des Systems")
    ("shared-cache-timeout",
     po::value(&f.sharedCacheTimeout)
         ->default_value(seconds(s.shared.timeout), secondsText(s.shared.timeout))->value_name("SEKUNDEN"),
     "so lange darf ein Aufruf an Redis dauern; ein langsamerer zählt, als wäre Redis fort, und "
     "die Instanz antwortet allein weiter")
    ("shared-cache-unauthenticated", po::bool_switch(&f.sharedCacheUnauthenticated),
     "Redis über TCP ohne Passwort zulassen; jeder, der Redis erreicht, kann dann den Cache "
     "und das Budget aller Instanzen schreiben")
    ("site-service", po::value(&f.siteService)->value_name("URL"),
     "auf einem Desktop: den Wetterdienst des Standorts fragen (http:// oder https://, etwa "
     "http://wetter.schule.example:8080) statt Open-Meteo, mit der Anfrage des Programms; der "
     "eigene Cache bleibt davor. Vorgabe: die Umgebungsvariable WETTERDIENST_SITE_SERVICE (unter "
     "Windows der Registrierungswert, den das Installationsprogramm mit /SITESERVICE= setzt); leer: "
     "Open-Meteo. Nicht zusammen mit --upstream, --api-key-file oder --shared-cache")
    ("proxy-protocol-from", po::value(&f.proxyFrom)->composing()->value_name("ADRESSE[/PRÄFIX]"),
     "Load-Balancer, dessen Verbindungen mit einem PROXY-Kopf (Version 1 oder 2) beginnen; die "
     "Grenzen je Client gelten dann für den Client, den er nennt. Mehrmals für mehrere. Ein "
     "PROXY-Kopf von anderswo schließt die Verbindung");
  // clang-format on
  return options;
}

// The message is built before the call even when the condition holds, so the expressions in it
// must be valid in the good case too.
void Require(bool condition, const std::string& message) {
  if (!condition) throw std::invalid_argument(message);
}

// A desktop's service in front of the site's: asked with the program's query, it makes no
// Open-Meteo call of its own, so the free tier's budget is the site's to count, not this
// service's (an explicit --upstream-limit still bounds the calls to the site).
void UseSiteService(CommandLine& line, const std::string& url, const std::string& origin) {
  // `origin` names where the URL came from, the flag or the configured default, so that each
  // refusal points at the setting to change.
  Settings& s = line.settings;
  const std::string base = SiteServiceBase(url, origin);
  const std::string why = ": ein Desktop fragt den Wetterdienst des Standorts, nicht Open-Meteo";
  // These checks read what ParseCommandLine noted about the given flags, so they hold only once
  // upstreamGiven, apiKeyFile and the shared cache's URL are set.
  Require(!line.upstreamGiven, origin + " und --upstream widersprechen sich" + why);
  Require(line.apiKeyFile.empty(), origin + " und --api-key-file widersprechen sich" + why);
  Require(s.shared.url.empty(),
          origin +
              " und --shared-cache widersprechen sich: Redis teilen die Instanzen des "
              "Standorts, ein Desktop hat seinen eigenen Cache");
  s.service.siteService = base;
  if (!line.upstreamLimitGiven) s.service.upstreamLimits.clear();
  // ParseCommandLine has already chosen a value meant for Open-Meteo by now; it is replaced unless
  // the user set one.
  if (!line.upstreamConcurrencyGiven) s.upstream.perHost = kSiteUpstreamConcurrency;
}

// A name as a Host field gives it, without a port: letters, digits, "-" and "." (an IPv4
// address among them), or an IPv6 address in brackets.
bool IsHostName(const std::string& host) {
  // "[::1]" is checked as "::1". Empty brackets do not come in here and fail below, since a
  // bracket is not among the characters of a name.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    boost::system::error_code ec;
    boost::asio::ip::make_address_v6(host.substr(1, host.size() - 2), ec);
    return !ec;
  }
  // 253 characters is the longest a DNS name can be in text form. A port makes the name fail,
  // because ":" is not among the accepted characters.
  return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](char c) {
    // The cast matters: isalnum is undefined for negative values, which a plain char above 127 may
    // have.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
  });
}

// The API key goes only to Open-Meteo's commercial host, over https: over http anyone on the
// way reads it, another server would be handed it, and the free host answers a key with a
// redirection that the service does not follow.
void RequireCommercialUpstream(const std::string& base) {
  // Past this line the base is refused in any case; the checks below only choose the most telling
  // reason.
  if (IsCommercialBase(base)) return;
  const std::string fix = "; mit Schlüssel nur --upstream " + std::string(kOpenMeteoCustomerBase) +
                          " (oder --upstream weglassen)";
  // Asked before the host is compared, so that an http address is told about the missing
  // encryption whatever host it names.
  Require(!base.starts_with("http://"),
          "--api-key-file verlangt einen https-Upstream: über http ginge der API-Schlüssel im "
          "Klartext hinaus (" +
              base + ")" + fix);
  Require(base != kOpenMeteoBase,
          "--api-key-file gilt nicht für die freie Nutzung unter " + base +
              ": Open-Meteo nimmt den Schlüssel nur unter seinem kommerziellen Host an" + fix);
  // Reached by an https base that is neither the commercial nor the free one, and throws without a
  // condition.
  Require(false,
          "--api-key-file: der API-Schlüssel geht nur an Open-Meteos kommerziellen Host, "
          "nicht an " +
              base + fix);
}

// A count of at least `least` (and at most `most`), or the refusal naming the flag.
std::size_t Count(std::int64_t value, std::int64_t least, const char* flag,
                  std::int64_t most = std::int64_t{1} << 40) {
  // Without an explicit `most` the bound is 2^40, about 1.1 trillion. Both ends are allowed: with
  // 1 and 1024, the value 1024 passes and 0 is refused.
  Require(value >= least && value <= most, std::string("--") + flag + " muss zwischen " +
                                               std::to_string(least) + " und " +
                                               std::to_string(most) + " liegen");
  // The callers pass a `least` of 0 or more, so no negative value gets as far as this cast.
  return static_cast<std::size_t>(value);
}

// For times that must not be zero, unlike SecondsOrNever. The range is checked before the
// rounding, so llround never sees NaN, infinity or a value too large for it.
std::chrono::milliseconds Milliseconds(double seconds, const char* flag) {
  Require(std::isfinite(seconds) && seconds > 0 && seconds <= 86'400,
          std::string("--") + flag + " muss zwischen 0 und 86400 Sekunden liegen");
  // Rounded to the nearest millisecond but never down to zero: 0.2 s give 200 ms, while 0.0004 s
  // would round to 0 and are raised to 1 ms.
  return std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
}

// A time of at most a day where 0 switches something off. NaN fails every comparison.
std::chrono::steady_clock::duration SecondsOrNever(double seconds, const char* flag) {
  Require(seconds >= 0 && seconds <= kDay,
          std::string("--") + flag + " muss zwischen 0 und 86400 Sekunden liegen");
  // At most a day by now, so the conversion to the clock's ticks cannot overflow, and 0 stays
  // exactly 0 for those who read it as off.
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(seconds));
}

// Boost keeps a refused value only among the substitutions of its English message, which a
// derived class alone may read.
struct RefusedValue : po::error_with_option_name {
  // Gives the refused value as the user typed it, or an empty text when the exception carries
  // none.
  static std::string Of(const po::error_with_option_name& e) {
    // Naming the member through the derived class satisfies the protected access, yet the
    // pointer's type is that of a member of the base. It therefore applies to `e` directly,
    // without a cast to a type that `e` does not have.
    const auto& substitutions = e.*(&RefusedValue::m_substitutions);
    const auto value = substitutions.find("value");
    return value == substitutions.end() ? std::string() : value->second;
  }
};

// Lists option names for a message, putting "--" before those that come without a dash: "user" and
// "upstream" give "--user, --upstream". No names give an empty text.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    joined += (joined.empty() ? "" : ", ") + std::string(name.starts_with('-') ? "" : "--") + name;
  }
  return joined;
}

// Boost.Program_options' refusals in German, each naming the option as it was given.
std::string RefusalText(const po::error_with_option_name& e) {
  // Boost tells its refusals apart by exception type, and some further by kind(). Each type is
  // tried in turn, and the last line answers for whatever matched none.
  const std::string option = e.get_option_name();
  if (dynamic_cast<const po::unknown_option*>(&e) != nullptr) {
    // "--foo=bar" is named as "--foo". Without "=" find gives npos, and substr then keeps the
    // whole name.
    return "unbekannte Option " + option.substr(0, option.find('='));  // without its value
  }
  if (const auto* ambiguous = dynamic_cast<const po::ambiguous_option*>(&e)) {
    return option + " ist mehrdeutig: " + Joined(ambiguous->alternatives());
  }
  if (const auto* syntax = dynamic_cast<const po::invalid_syntax*>(&e)) {
    switch (syntax->kind()) {
      // Two ways of leaving a value out: "--port" as the last word, and "--port=" with nothing
      // after the sign.
      case po::invalid_syntax::missing_parameter:
      case po::invalid_syntax::empty_adjacent_parameter:
        return option + " braucht einen Wert";
      // A value handed to a switch, as in "--help=1".
      case po::invalid_syntax::extra_parameter:
        return option + " nimmt keinen Wert";
      default:
        return "falsch geschriebene Option " + option;
    }
  }
  if (const auto* validation = dynamic_cast<const po::validation_error*>(&e)) {
    switch (validation->kind()) {
      // The text did not convert to the option's type, as with "--port abc"; the message quotes it
      // back.
      case po::validation_error::invalid_option_value:
      case po::validation_error::invalid_bool_value:
        return option + ": ungültiger Wert „" + RefusedValue::Of(e) + "“";
      case po::validation_error::multiple_values_not_allowed:
        return option + " nimmt nur einen Wert";
      case po::validation_error::at_least_one_value_required:
        return option + " braucht einen Wert";
      default:
        return "ungültige Option " + option;
    }
  }
  // Raised when an option that is not composing is repeated, such as --port; --listen,
  // --allow-host, --upstream-limit and --proxy-protocol-from may occur several times.
  if (dynamic_cast<const po::multiple_occurrences*>(&e) != nullptr) {
    return option + " darf nur einmal vorkommen";
  }
  if (dynamic_cast<const po::multiple_values*>(&e) != nullptr) {
    return option + " nimmt nur einen Wert";
  }
  if (dynamic_cast<const po::required_option*>(&e) != nullptr) return option + " fehlt";
  return "ungültige Option " + option;
}

}  // namespace

// Boost does the syntax and the types, the code after it the ranges and the contradictions between
// flags. The order below matters in places: several settings are derived from ones set before
// them, and the site service comes after the flags it has to be compared with.
CommandLine ParseCommandLine(int argc, const char* const argv[]) {
  // Declared before the options that point into it, and alive until the values have been copied to
  // `line`.
  Flags f;
  const po::options_description options = Options(f);
  po::variables_map values;
  try {
    const po::parsed_options parsed = po::command_line_parser(argc, argv).options(options).run();
    // A word without an option before it: Boost's store would pass over it unread.
    for (const po::option& option : parsed.options) {
      // Boost gives named options a position_key of -1 and stray words their index. The exception
      // thrown here is no po::error, so it passes the handlers below unchanged.
      Require(option.position_key < 0,
              "unerwartetes Argument „" +
                  (option.original_tokens.empty() ? "" : option.original_tokens.front()) +
                  "“; jede Einstellung ist eine Option wie --port 8080");
    }
    // store converts the texts to their types and adds the defaults, but leaves `f` untouched;
    // only notify writes the fields. Reading `f` before that would find its zeros.
    po::store(parsed, values);
    po::notify(values);
  } catch (const po::error_with_option_name& e) {
    // This handler has to stand before the one for po::error, its base class, which would
    // otherwise catch these too and lose the German wording.
    throw std::invalid_argument(RefusalText(e));
  } catch (const po::error& e) {
    throw std::invalid_argument(std::string("ungültige Kommandozeile: ") + e.what());
  }

  CommandLine line;
  line.help = values.count("help") > 0;
  line.version = values.count("version") > 0;
  // Returned before the range checks, so "--help --port 99999" still shows the help. Everything
  // else in the line keeps its default then, and a value of the wrong type has already been
  // refused by store.
  if (line.help || line.version) return line;

  for (const std::string& address : f.listen) {
    boost::system::error_code ec;
    // Accepts numeric addresses only and looks no name up, so "localhost" is refused.
    boost::asio::ip::make_address(address, ec);
    Require(!ec, "--listen ist keine IP-Adresse: " + address);
  }
  line.listenAddresses = f.listen;
  // Count has limited the value to 65535, so the cast loses nothing. 0 is accepted too.
  line.port = static_cast<std::uint16_t>(Count(f.port, 0, "port", 65535));
  Require(!f.user.empty(), "--user darf nicht leer sein");
  line.user = f.user;

  Settings& s = line.settings;
  s.service.upstreamBase = UpstreamBase(f.upstream);
  s.upstream.timeout = Milliseconds(f.upstreamTimeout, "upstream-timeout");
  s.upstream.maxBodyBytes = Count(f.upstreamMaxBytes, 256, "upstream-max-bytes");
  // 0 is allowed here and in the next line: without a lifetime no entry of TemperatureCache counts
  // as fresh, and with no entries its Store keeps nothing.
  s.service.cache.lifetime = SecondsOrNever(f.cacheTime, "cache-time");
  s.service.cache.maxEntries = Count(f.cacheEntries, 0, "cache-entries");
  // At least 1, because with 0 the cache would refuse each lookup that needs a fetch.
  s.service.cache.maxFetches = Count(f.maxFetches, 1, "max-fetches");
  s.server.headerLimit = Count(f.headerLimit, 256, "header-limit", 1'048'576);
  s.server.maxConnections = Count(f.maxConnections, 1, "max-connections");
  // Kept in `line` so that later code can tell a chosen share from a derived one.
  line.clientShareGiven = values.count("max-connections-per-client") > 0;
  // Needs maxConnections from above, both as the upper bound of a given value and as the source of
  // the derived one. At a 32nd, 1,000 connections give 31 per client, and 20 would give 0, which
  // is raised to 1.
  s.server.maxConnectionsPerClient =
      line.clientShareGiven
          ? Count(f.maxConnectionsPerClient, 1, "max-connections-per-client",
                  static_cast<std::int64_t>(s.server.maxConnections))
          : std::max<std::size_t>(1, s.server.maxConnections / ServerSettings::kClientShare);
  s.server.idleTimeout = Milliseconds(f.idleTimeout, "idle-timeout");
  s.server.requestTimeout = Milliseconds(f.requestTimeout, "request-timeout");
  s.server.writeTimeout = Milliseconds(f.writeTimeout, "write-timeout");
  for (const std::string& host : f.allowHosts) {
    Require(IsHostName(host), "--allow-host ist kein Hostname und keine Adresse: " + host);
  }
  s.server.allowedHosts = f.allowHosts;
  // 0 is tested by itself since it lies outside the range: 0.0005 is refused although 0 is not.
  // NaN fails every comparison here and is refused as well.
  Require(f.rate == 0 || (f.rate >= kLeastRate && f.rate <= kGreatestRate),
          "--rate muss 0 (keine Grenze) sein oder zwischen 0.001 und 1000000 liegen");
  s.service.rate.perSecond = f.rate;
  // Stays a floating-point number, so 1.5 is accepted; less than one request is not.
  Require(f.burst >= 1 && f.burst <= kGreatestBurst, "--burst muss zwischen 1 und 1000000 liegen");
  s.service.rate.burst = f.burst;
  s.service.rate.maxClients = Count(f.rateClients, 1, "rate-clients");
  s.service.cache.staleIfError = SecondsOrNever(f.staleIfError, "stale-if-error");
  s.service.metricsFromAnywhere = f.metricsFromAnywhere;
  // Given limits replace the defaults as a whole: a single 100/min leaves no hourly or daily limit
  // in force.
  if (!f.upstreamLimits.empty()) {
    s.service.upstreamLimits.clear();
    for (const std::string& limit : f.upstreamLimits) {
      s.service.upstreamLimits.push_back(ParseUpstreamLimit(limit));
    }
  }
  // Checked while still signed and wide, so that the cast to unsigned below cannot wrap a negative
  // number into a huge share.
  Require(f.clientBudgetShare >= 1 && f.clientBudgetShare <= 100,
          "--client-budget-share muss zwischen 1 und 100 (Prozent) liegen");
  s.service.clientBudgetShare = static_cast<unsigned>(f.clientBudgetShare);
  for (const std::string& from : f.proxyFrom) {
    // The text that failed is named in the refusal, which helps when the flag was given several
    // times.
    const auto network = ParseNetwork(from);
    Require(network.has_value(),
            "--proxy-protocol-from ist keine Adresse und kein Netz (ADRESSE[/PRÄFIX]): " + from);
    s.server.proxyFrom.push_back(*network);
  }
  // True even when the user typed the default URL itself: what counts is that the flag was there,
  // not that its value differs.
  line.upstreamGiven = !values["upstream"].defaulted();
  line.apiKeyFile = f.apiKeyFile;
  // An empty name would otherwise pass for no key at all, and the service would quietly run as
  // free use.
  if (values.count("api-key-file") > 0) Require(!f.apiKeyFile.empty(), "--api-key-file ist leer");
  const bool commercial = !f.apiKeyFile.empty();
  if (commercial) {
    // Without --upstream the base is still the free one at this point; ReadSecrets moves it to the
    // commercial host once the key has been read.
    if (line.upstreamGiven) RequireCommercialUpstream(s.service.upstreamBase);
    // The free use's limits are not the key's: its plan's are counted by Open-Meteo.
    if (f.upstreamLimits.empty()) s.service.upstreamLimits.clear();
  }
  // UseSiteService reads this mark too, so it has to be set before the call further down.
  line.upstreamConcurrencyGiven = values.count("upstream-concurrency") > 0;
  if (line.upstreamConcurrencyGiven) {
    s.upstream.perHost = Count(f.upstreamConcurrency, 1, "upstream-concurrency", 1024);
  } else if (!s.service.siteService.empty()) {
    s.upstream.perHost = kSiteUpstreamConcurrency;
  } else {
    // The default for asking Open-Meteo itself: more at once with a key than without.
    // UseSiteService may still replace it.
    s.upstream.perHost = commercial ? kCommercialUpstreamConcurrency : kFreeUpstreamConcurrency;
  }
  if (!f.sharedCache.empty()) {
#ifndef GRADWANDLER_SHARED_CACHE
    // In a build without the shared cache the flag is refused outright instead of being ignored,
    // so nobody believes the instances share when they do not.
    Require(false, "--shared-cache gibt es in diesem Build nicht (nur unter Linux, mit hiredis)");
#endif
    s.shared.address = ParseSharedCacheAddress(f.sharedCache);
    // The text as typed is kept beside the parsed address: a non-empty url is how the rest of this
    // code tells that a shared cache is wanted, and the refusals quote it.
    s.shared.url = f.sharedCache;
  }
  line.sharedCachePasswordFile = f.sharedCachePasswordFile;
  // From here on, a flag that only means something with Redis is refused without --shared-cache
  // rather than passed over in silence.
  Require(f.sharedCachePasswordFile.empty() || !f.sharedCache.empty(),
          "--shared-cache-password-file ohne --shared-cache");
  // Reads address.tls, so it must come after the address has been parsed.
  Require(values.count("shared-cache-ca-file") == 0 || s.shared.address.tls,
          "--shared-cache-ca-file gilt nur für Redis über TLS (--shared-cache rediss://…)");
  if (values.count("shared-cache-ca-file") > 0) {
    // An empty name would otherwise mean the system's CAs, which is not what someone giving the
    // flag asked for.
    Require(!f.sharedCacheCaFile.empty(), "--shared-cache-ca-file ist leer");
  }
  s.shared.caFile = f.sharedCacheCaFile;
  // This option has a default and so is always counted; defaulted() alone tells whether it was
  // typed.
  Require(values["shared-cache-timeout"].defaulted() || !f.sharedCache.empty(),
          "--shared-cache-timeout ohne --shared-cache");
  s.shared.timeout = Milliseconds(f.sharedCacheTimeout, "shared-cache-timeout");
  Require(!f.sharedCacheUnauthenticated || !f.sharedCache.empty(),
          "--shared-cache-unauthenticated ohne --shared-cache");
  line.sharedCacheUnauthenticated = f.sharedCacheUnauthenticated;
  // Set before UseSiteService runs, which drops the default limits only if this is false.
  line.upstreamLimitGiven = !f.upstreamLimits.empty();
  // True for an empty value as well, so that ApplyConfiguredSiteService then leaves the configured
  // default aside.
  line.siteServiceGiven = values.count("site-service") > 0;
  // Empty on the command line: Open-Meteo, whatever the configured default says.
  if (!f.siteService.empty()) UseSiteService(line, f.siteService, "--site-service");
  line.onlyHandedSockets = f.systemdSockets;
  // idleExit stays without a value unless the flag was given, so that an explicit 0 differs from
  // no flag at all.
  if (values.count("idle-exit") > 0) {
    line.idleExit = std::chrono::duration_cast<std::chrono::milliseconds>(
        SecondsOrNever(f.idleExit, "idle-exit"));
  }
  return line;
}

namespace {

// The first line of a file with a secret, without the line's end and surrounding blanks.
std::string SecretOf(const std::string& path, const char* flag) {
  // Opened as binary, so the bytes arrive as they are; the "\r" of a Windows line end is removed
  // with the blanks below.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::invalid_argument(std::string("--") + flag + ": Datei nicht lesbar: " + path);
  }
  std::string secret;
  std::getline(file, secret);
  // Only a real read error counts here. An empty file merely sets the fail bit, and the check for
  // an empty secret reports it with a better reason.
  if (file.bad()) {
    throw std::invalid_argument(std::string("--") + flag + ": Datei nicht lesbar: " + path);
  }
  // Takes an unsigned char because isspace is undefined for negative values. Blanks inside the
  // secret stay: "  ab c \r" becomes "ab c".
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!secret.empty() && blank(static_cast<unsigned char>(secret.back()))) secret.pop_back();
  const auto first = std::find_if_not(secret.begin(), secret.end(), blank);
  secret.erase(secret.begin(), first);
  // Also true when the first line is blank and the secret stands on a later one, since the rest of
  // the file is not looked at.
  if (secret.empty())
    throw std::invalid_argument(std::string("--") + flag + ": Datei ist leer: " + path);
  return secret;
}

// Anyone who reaches a Redis without a password can write what every instance serves and spend
// its budget; a password sent in clear goes to whoever listens on the way, or holds the port
// while Redis is down. A Unix socket is guarded by its permissions instead.
void RequireSafeRedis(const CommandLine& line) {
  // Judges settings.shared.password, so it must run after ReadSecrets has filled it in.
  const SharedCacheSettings& shared = line.settings.shared;
  const SharedCacheAddress& address = shared.address;
  // Over a Unix socket neither a password nor its absence is questioned.
  if (!address.socketPath.empty()) return;
  const std::string url = " (--shared-cache " + shared.url + ")";
  // Without a password only the explicit flag lets the start go on. The return then skips the
  // checks below, which are about a password that exists.
  if (shared.password.empty()) {
    Require(
        line.sharedCacheUnauthenticated,
        "Redis über TCP ohne Passwort: jeder, der Redis erreicht, könnte den Cache und das "
        "Budget aller Instanzen schreiben" +
            url +
            ". Ein Passwort in einer Datei (--shared-cache-password-file) oder in "
            "WETTERDIENST_REDIS_PASSWORD, ein Unix-Socket (unix:///run/redis/redis-server.sock) "
            "oder, mit Absicht, --shared-cache-unauthenticated");
    return;
  }
  // Both at once contradict each other, and guessing which one was meant could hide a forgotten
  // setting.
  Require(!line.sharedCacheUnauthenticated,
          "--shared-cache-unauthenticated, aber ein Passwort für Redis ist gegeben "
          "(--shared-cache-password-file oder WETTERDIENST_REDIS_PASSWORD): eines von beiden");
  Require(address.tls || IsLoopbackHost(address.host),
          "das Passwort für Redis ginge unverschlüsselt über das Netz zu " + address.host + url +
              "; redis:// mit Passwort nur zu Loopback (127.0.0.1, ::1, localhost), sonst "
              "rediss:// (TLS) mit --shared-cache-ca-file, oder auf einem Rechner ein "
              "Unix-Socket");
}

}  // namespace

// ParseCommandLine keeps only the names of the files; this opens them. It must run before the
// settings are used, since until then a key given without --upstream leaves upstreamBase at the
// free host. `environment` looks a variable up by name and gives nothing when it is not set.
void ReadSecrets(CommandLine& line,
                 const std::function<std::optional<std::string>(const char*)>& environment) {
  Settings& s = line.settings;
  if (!line.apiKeyFile.empty()) {
    s.service.apiKey = SecretOf(line.apiKeyFile, "api-key-file");
    // What the file holds is never repeated: it may be some other secret put there by mistake.
    Require(IsApiKey(s.service.apiKey),
            "--api-key-file: die Datei enthält keinen API-Schlüssel (nur Buchstaben, Ziffern, "
            "„-“, „_“ und „.“ in der ersten Zeile): " +
                line.apiKeyFile);
    // A given --upstream has already passed RequireCommercialUpstream and is kept as it is.
    if (!line.upstreamGiven) s.service.upstreamBase = std::string(kOpenMeteoCustomerBase);
  }
  // Without a shared cache the environment is not asked for a password at all.
  if (s.shared.url.empty()) return;
  // The file wins over the environment, which is not asked when a file is named. A variable that
  // is set but empty counts as no password, so RequireSafeRedis then treats the connection as one
  // without.
  if (!line.sharedCachePasswordFile.empty()) {
    s.shared.password = SecretOf(line.sharedCachePasswordFile, "shared-cache-password-file");
  } else if (const auto password = environment(kSharedCachePasswordVariable);
             password && !password->empty()) {
    s.shared.password = *password;
  }
  if (!s.shared.caFile.empty()) {
    // Opened only to find a wrong path at the start; whether it holds certificates is not checked
    // here.
    Require(std::ifstream(s.shared.caFile).good(),
            "--shared-cache-ca-file: Datei nicht lesbar: " + s.shared.caFile);
  }
  RequireSafeRedis(line);
}

// Applies a default set outside the command line. The same contradictions are refused as for
// --site-service, with `origin` naming the setting in the message.
void ApplyConfiguredSiteService(CommandLine& line, const std::optional<std::string>& value,
                                const std::string& origin) {
  // The command line goes first, even with an empty value, which is how a user turns the
  // configured default off.
  if (line.siteServiceGiven || !value) return;
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  const auto first = std::find_if_not(value->begin(), value->end(), blank);
  // Searching backwards and taking base() gives the place just after the last character that is
  // not blank: for " x " `first` is 1 and `last` is 2.
  const auto last = std::find_if_not(value->rbegin(), value->rend(), blank).base();
  // In a blank text the forward search ends at the end and the backward one at the beginning, so
  // the two have crossed; in an empty text they are equal. Both leave the line unchanged.
  if (first >= last) return;
  UseSiteService(line, std::string(first, last), origin);
}

// An idleExit from the command line wins in either mode, including 0. Without it the result
// depends on who opened the sockets, and zero stands for never.
std::chrono::milliseconds IdleExitAfter(const CommandLine& line, bool socketActivated) {
  if (line.idleExit) return *line.idleExit;
  return socketActivated ? std::chrono::milliseconds(kSocketActivatedIdleExit)
                         : std::chrono::milliseconds::zero();
}

std::string VersionText() {
  // GRADWANDLER_VERSION is a macro that the build has to define as text.
  return std::string("gradwandler-wetterdienst ") + GRADWANDLER_VERSION;
}

std::string HelpText() {
  // Only gives Options something to bind to: nothing is parsed here, so its fields are not read.
  // Using the same table as the parser keeps the help in step with the accepted flags and their
  // defaults.
  Flags f;
  std::ostringstream text;
  text << kUsage << "\n" << Options(f);
  return text.str();
}

}  // namespace gw::wetterdienst
