// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wetterdienst/config/upstream_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace gw::wetterdienst {
namespace {

// Each function below holds its parsed handle in a Url, so the handle is released on every way
// out, including the throws.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
// Strings from curl_url_get belong to the caller and must go back through curl_free, not delete.
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Text = std::unique_ptr<char, TextDeleter>;

// The part of a parsed URL, or nothing when it is absent.
Text Part(const Url& url, CURLUPart part) {
  char* text = nullptr;
  // Any error counts as absent, not just a missing part. With flags 0 a port left out of the URL
  // is not filled in, which is why IsCommercialBase asks for the port itself.
  if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK) return nullptr;
  return Text(text);
}

}  // namespace

std::string UpstreamBase(std::string_view url) {
  // libcurl needs a terminated string, which a string_view does not promise.
  const std::string given(url);
  const Url parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  if (given.find_first_of(" \t\r\n") != std::string::npos ||
      curl_url_set(parsed.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK) {
    throw std::invalid_argument("Upstream-URL ist keine gültige URL: " + given);
  }
  const Text scheme = Part(parsed, CURLUPART_SCHEME);
  if (!scheme ||
      (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https")) {
    throw std::invalid_argument("Upstream-URL muss mit http:// oder https:// beginnen: " + given);
  }
  if (Part(parsed, CURLUPART_QUERY) || Part(parsed, CURLUPART_FRAGMENT)) {
    throw std::invalid_argument("Upstream-URL darf keine Abfrage und kein Fragment haben: " +
                                given);
  }
  const Text normalised = Part(parsed, CURLUPART_URL);
  if (!normalised) throw std::invalid_argument("Upstream-URL ist unvollständig: " + given);
  std::string base = normalised.get();
  while (base.ends_with('/')) base.pop_back();
  return base;
}

std::string SiteServiceBase(std::string_view url, std::string_view origin) {
  const std::string given(url);
  const std::string named(origin);
  const Url parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  // Without a scheme libcurl would guess one; the administrator writes it out.
  if (given.find("://") == std::string::npos ||
      given.find_first_of(" \t\r\n") != std::string::npos ||
      curl_url_set(parsed.get(), CURLUPART_URL, given.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK) {
    throw std::invalid_argument(named + " ist keine gültige URL: " + given);
  }
  const Text scheme = Part(parsed, CURLUPART_SCHEME);
  if (!scheme ||
      (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https")) {
    throw std::invalid_argument(named + " muss mit http:// oder https:// beginnen: " + given);
  }
  if (Part(parsed, CURLUPART_USER) || Part(parsed, CURLUPART_PASSWORD)) {
    throw std::invalid_argument(named +
                                " darf keinen Benutzernamen und kein Passwort enthalten: " + given);
  }
  if (Part(parsed, CURLUPART_QUERY) || Part(parsed, CURLUPART_FRAGMENT)) {
    throw std::invalid_argument(named + " darf keine Abfrage und kein Fragment haben: " + given);
  }
  const Text host = Part(parsed, CURLUPART_HOST);
  if (!host || *host.get() == '\0') {
    throw std::invalid_argument(named + " nennt keinen Host: " + given);
  }
  const Text normalised = Part(parsed, CURLUPART_URL);
  if (!normalised) throw std::invalid_argument(named + " ist unvollständig: " + given);
  std::string base = normalised.get();
  while (base.ends_with('/')) base.pop_back();
  return base;
}

bool IsCommercialBase(std::string_view base) {
  const std::string given(base);
  const Url parsed(curl_url());
  if (!parsed) throw std::bad_alloc();
  // A base that does not parse is simply not the commercial host; unlike in UpstreamBase, it does
  // not throw.
  if (curl_url_set(parsed.get(), CURLUPART_URL, given.c_str(), 0) != CURLUE_OK) return false;
  const Text scheme = Part(parsed, CURLUPART_SCHEME);
  const Text host = Part(parsed, CURLUPART_HOST);
  char* port = nullptr;
  // CURLU_DEFAULT_PORT yields the scheme's own port when the URL names none, so an https base with
  // ":443" and one without both read "443" here.
  if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) {
    return false;
  }
  const Text portText(port);
  const Text path = Part(parsed, CURLUPART_PATH);
  // Without a host the name stays empty, and the comparison below fails.
  std::string name = host ? host.get() : "";
  // Host names ignore case, but the comparison below does not. The lambda takes unsigned char
  // because std::tolower is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The constant includes its scheme, hence the prefix put before the name. A path such as "/v1",
  // another port or a user name each makes the result false. Query and fragment are not tested
  // here; UpstreamBase has already refused them.
  return scheme && std::string_view(scheme.get()) == "https" &&
         "https://" + name == kOpenMeteoCustomerBase && std::string_view(portText.get()) == "443" &&
         !Part(parsed, CURLUPART_USER) && !Part(parsed, CURLUPART_PASSWORD) &&
         (!path || std::string_view(path.get()) == "/" || std::string_view(path.get()).empty());
}

bool IsApiKey(std::string_view key) {
  // The check for empty is needed because all_of is true for no characters. The ranges are spelled
  // out so that the locale has no say, and characters with a meaning in a URL, such as "&" or "%",
  // fail.
  return !key.empty() && key.size() <= 256 && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace gw::wetterdienst
