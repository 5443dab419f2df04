// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/upstream/site_reply.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "wetterdienst/upstream/forecast_reply.h"

namespace gw::wetterdienst {
namespace {

// Turns a site service's answer into an Observation or a Fault. ReadSiteAnswer sorts by outcome
// and status and hands the body of a 200 to ReadSiteXml. That lets Reader split it into a root
// name and a flat list of children, then checks position, unit, value and time. Reader moves
// forward through the text with one index, and the first failure sets the error and ends the
// reading. These limits bound what one reply can make it store.
constexpr std::size_t kMaxElements = 16;
constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMaxAttributes = 8;

Fault Unusable(std::string detail) {
  return {Fault::Kind::kBadGateway, "Antwort des Standorts: " + std::move(detail)};
}

// Attribute names are unique, since Open refuses a second one of the same name. Attribute returns
// a pointer into this element's own vector, valid as long as the element lives unchanged.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;

  [[nodiscard]] const std::string* Attribute(std::string_view key) const {
    const auto found = std::find_if(attributes.begin(), attributes.end(),
                                    [key](const auto& a) { return a.first == key; });
    return found == attributes.end() ? nullptr : &found->second;
  }
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
}

// A reader of exactly the XML the service writes: a declaration, one root whose children are
// empty elements or hold text. Whatever lies beyond that is refused, not skipped.
class Reader {
 public:
  // Keeps only a view, so the text has to outlive the reader. One reader serves one document,
  // because the index and the element count are never reset.
  explicit Reader(std::string_view text) : text_(text) {}

  // The root's name and its children, or the reason in `error`.
  bool Read(std::string& root, std::vector<Element>& children) {
    // A declaration is recognised only at the very first byte; after leading blanks Open meets
    // "<?" and refuses it.
    if (text_.starts_with("<?xml") && !Declaration()) return false;
    Blanks();
    Element top;
    bool empty = false;
    if (!Open(top, empty)) return false;
    root = top.name;
    // An empty root has no children and skips the loop. Otherwise each round takes blanks and then
    // either the root's end or one whole child.
    while (!empty) {
      if (!Text(false)) return false;
      if (text_.substr(at_).starts_with("</")) {
        if (!Close(root)) return false;
        break;
      }
      Element child;
      bool childEmpty = false;
      if (!Open(child, childEmpty)) return false;
      if (!childEmpty) {
        if (!Text(true)) return false;
        if (!Close(child.name)) return false;
      }
      children.push_back(std::move(child));
    }
    Blanks();
    if (at_ != text_.size()) return Fail("Daten nach dem Ende des Dokuments");
    return true;
  }

  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string reason) {
    error_ = std::move(reason);
    return false;
  }

  void Blanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  bool Declaration() {
    // Another "<" before the "?>" means that the declaration was not closed and the "?>" belongs
    // to something later. That search starts at 1 to pass the declaration's own "<". With "?>" at
    // 19, reading goes on at 21.
    const std::size_t end = text_.find("?>");
    if (end == std::string_view::npos ||
        text_.substr(0, end).find('<', 1) != std::string_view::npos) {
      return Fail("fehlerhafte XML-Deklaration");
    }
    at_ = end + 2;
    return true;
  }

  bool Name(std::string& name) {
    const std::size_t start = at_;
    while (at_ < text_.size() && IsNameChar(text_[at_], at_ == start)) ++at_;
    // A name of 32 bytes passes, one of 33 does not. at_ == start means that no name begins here,
    // as with a digit, which is only allowed further in.
    if (at_ == start || at_ - start > kMaxNameBytes) return Fail("fehlerhafter Name");
    name = text_.substr(start, at_ - start);
    return true;
  }

  // Text up to the next "<", XML's five entities replaced; any other "&" is refused.
  bool Characters(char end, std::string* out) {
    // Stops in front of the end character, but also at "<" or at the end of the text, so the
    // caller has to check which it was. With a null `out` the entities are checked and nothing is
    // kept.
    while (at_ < text_.size() && text_[at_] != end && text_[at_] != '<') {
      if (text_[at_] != '&') {
        if (out != nullptr) out->push_back(text_[at_]);
        ++at_;
        continue;
      }
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      const std::string_view rest = text_.substr(at_);
      const auto* entity =
          std::find_if(std::begin(kEntities), std::end(kEntities),
                       [rest](const auto& e) { return rest.starts_with(e.first); });
      if (entity == std::end(kEntities)) return Fail("unbekannte Entität");
      if (out != nullptr) out->push_back(entity->second);
      // Stepping over the whole entity keeps its replacement from being read again: "&amp;lt;"
      // yields the text "&lt;" and not "<".
      at_ += entity->first.size();
    }
    return true;
  }

  // Between elements: blanks only, or (inside a child) text, which is not kept.
  bool Text(bool inChild) {
    const std::size_t start = at_;
    if (!Characters('<', nullptr)) return false;
    if (at_ >= text_.size()) return Fail("Dokument endet vorzeitig");
    // Tested on the raw bytes, so even an entity that stands for some character is refused between
    // elements.
    if (!inChild && !std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(start),
                                 text_.begin() + static_cast<std::ptrdiff_t>(at_), IsBlank)) {
      return Fail("Text außerhalb eines Elements");
    }
    // Anything but an end tag here would open an element inside a child, a level that Read does
    // not handle.
    if (inChild && !text_.substr(at_).starts_with("</")) return Fail("zu tief verschachtelt");
    return true;
  }

  bool Open(Element& element, bool& empty) {
    // The root counts too, which leaves room for 15 children; the 17th element fails before its
    // name is read.
    if (++elements_ > kMaxElements) return Fail("zu viele Elemente");
    if (at_ >= text_.size() || text_[at_] != '<') return Fail("Element erwartet");
    ++at_;
    // Refusing "<!" keeps out document types, and with them entity definitions, as well as
    // comments and CDATA sections.
    if (at_ < text_.size() && (text_[at_] == '!' || text_[at_] == '?')) {
      return Fail("Dokumenttyp, Kommentar oder Verarbeitungsanweisung");
    }
    if (!Name(element.name)) return false;
    while (true) {
      // Remembered to see whether blanks came before the next attribute: a="1"b="2" is refused,
      // while ">" and "/>" may follow directly.
      const std::size_t before = at_;
      Blanks();
      if (at_ >= text_.size()) return Fail("Dokument endet vorzeitig");
      if (text_.substr(at_).starts_with("/>")) {
        at_ += 2;
        empty = true;
        return true;
      }
      if (text_[at_] == '>') {
        ++at_;
        empty = false;
        return true;
      }
      if (at_ == before) return Fail("Attribute ohne Abstand");
      std::string key;
      if (!Name(key)) return false;
      Blanks();
      if (at_ >= text_.size() || text_[at_] != '=') return Fail("Attribut ohne Wert");
      ++at_;
      Blanks();
      if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) {
        return Fail("Attributwert ohne Anführungszeichen");
      }
      const char quote = text_[at_++];
      std::string value;
      if (!Characters(quote, &value)) return false;
      // Characters also stops at "<", so a value with a bare "<" in it fails here; it has to be
      // written as an entity.
      if (at_ >= text_.size() || text_[at_] != quote) return Fail("Attributwert nicht beendet");
      ++at_;
      // Has to happen before the key is moved into the list. Eight attributes fit, and a ninth is
      // refused.
      if (element.Attribute(key) != nullptr) return Fail("doppeltes Attribut " + key);
      if (element.attributes.size() >= kMaxAttributes) return Fail("zu viele Attribute");
      element.attributes.emplace_back(std::move(key), std::move(value));
    }
  }

  // Expects at_ to stand on "</" and skips it unchecked: Read tests for it at the root's end, and
  // Text(true) succeeds only in front of it.
  bool Close(const std::string& name) {
    at_ += 2;  // "</"
    std::string closed;
    if (!Name(closed)) return false;
    Blanks();
    if (at_ >= text_.size() || text_[at_] != '>' || closed != name) {
      return Fail("fehlerhaftes Ende von " + name);
    }
    ++at_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t elements_ = 0;
  std::string error_;
};

// A decimal number as the service writes it: an optional "-", digits, optionally "." and digits.
std::optional<double> Decimal(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  const auto digits = [&] {
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    return at > start;
  };
  // The form is checked by hand because from_chars alone would also take "1e3", "inf" or "nan".
  // "-3.5" passes, while "5.", ".5" and "+5" do not.
  if (text.size() > 32 || !digits()) return std::nullopt;
  if (at < text.size() && text[at] == '.') {
    ++at;
    if (!digits()) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::chrono::seconds> ParseRetryAfter(std::string_view field) {
  while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  // Twelve digits fit into a long long, so from_chars below cannot overflow and its result needs
  // no test. A Retry-After given as an HTTP date is not all digits and yields nullopt.
  if (field.empty() || field.size() > 12 ||
      !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long seconds = 0;
  std::from_chars(field.data(), field.data() + field.size(), seconds);
  // "0" becomes 1 s, and a longer wait than kLongestSiteRetry is cut to that.
  return std::chrono::seconds(std::clamp<long long>(seconds, 1, kLongestSiteRetry.count()));
}

WeatherResult ReadSiteXml(std::string_view body, PositionKey asked) {
  // Tested before parsing, so an oversized body is refused without being read through.
  if (body.size() > kMaxSiteReplyBytes) return Unusable("zu groß");
  std::string root;
  std::vector<Element> children;
  Reader reader(body);
  if (!reader.Read(root, children)) return Unusable("kein gültiges XML (" + reader.Error() + ")");
  if (root != "current") return Unusable("Wurzel ist nicht current");
  // Null stands for none and for several alike, which is enough for position and temperature,
  // where both are refused. The pointers lead into `children`, so that list must not change while
  // they are in use.
  const auto only = [&children](std::string_view name) -> const Element* {
    const Element* found = nullptr;
    for (const Element& child : children) {
      if (child.name != name) continue;
      if (found != nullptr) return nullptr;
      found = &child;
    }
    return found;
  };
  const Element* position = only("position");
  const Element* temperature = only("temperature");
  if (position == nullptr || temperature == nullptr) {
    return Unusable("position und temperature nicht je einmal");
  }
  const std::string* lat = position->Attribute("lat");
  const std::string* lon = position->Attribute("lon");
  // Compared as text, in the form SiteWeatherUrl sent: for 5083, "50.83" matches and "50.830" does
  // not.
  if (lat == nullptr || lon == nullptr || *lat != FormatHundredths(asked.latitudeHundredths) ||
      *lon != FormatHundredths(asked.longitudeHundredths)) {
    return Unusable("Wert für eine andere Position");
  }
  const std::string* unit = temperature->Attribute("unit");
  if (unit == nullptr || *unit != "celsius") return Unusable("Einheit ist nicht celsius");
  const std::string* value = temperature->Attribute("value");
  // A missing attribute and a malformed number both end as nullopt and share one reason.
  const std::optional<double> celsius = value != nullptr ? Decimal(*value) : std::nullopt;
  if (!celsius) return Unusable("Temperatur ist keine Zahl");
  if (!IsPlausibleCelsius(*celsius)) return Unusable("Temperatur unplausibel");
  Observation observation{*celsius, {}, {}};
  // Counted separately because `only` cannot tell a missing lastupdate, which is allowed, from a
  // repeated one, which is not.
  const bool several = std::count_if(children.begin(), children.end(),
                                     [](const Element& e) { return e.name == "lastupdate"; }) > 1;
  if (several) return Unusable("lastupdate mehrfach");
  if (const Element* update = only("lastupdate")) {
    const std::string* time = update->Attribute("value");
    // The "Z" is required but left out of both the check and the stored time. Finding it also
    // proves that the text is not empty before 1 is taken from its size. Unlike in ReadForecast,
    // an unreadable time here refuses the whole reply.
    if (time == nullptr || !time->ends_with('Z') ||
        !IsIsoDateTime(std::string_view(*time).substr(0, time->size() - 1))) {
      return Unusable("lastupdate ist keine Zeit");
    }
    observation.time = time->substr(0, time->size() - 1);
  }
  return observation;
}

WeatherResult ReadSiteAnswer(const UpstreamResponse& response, PositionKey asked) {
  switch (response.outcome) {
    case UpstreamResponse::Outcome::kTimeout:
      return Fault{Fault::Kind::kTimeout, response.error};
    case UpstreamResponse::Outcome::kFailed:
      return Fault{Fault::Kind::kBadGateway, response.error};
    case UpstreamResponse::Outcome::kReply:
      break;
  }
  const std::string status = "Status " + std::to_string(response.status) + " vom Standort";
  switch (response.status) {
    case 200:
      return ReadSiteXml(response.body, asked);
    case 429:
    case 503: {
      // A missing or unreadable Retry-After counts as the shortest wait, 1 s.
      const auto retry = ParseRetryAfter(response.retryAfter).value_or(std::chrono::seconds(1));
      return Fault{Fault::Kind::kSiteBusy, status, retry};
    }
    case 504:
      // Kept apart from the other statuses so that Interpret counts it as a timeout and not as a
      // failure.
      return Fault{Fault::Kind::kTimeout, status};
    default:
      return Fault{Fault::Kind::kBadGateway, status};
  }
}

}  // namespace gw::wetterdienst
