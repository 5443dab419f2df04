/*
 * Turns a click into one blocking query: the texts of Edit9 and Edit8 go into the URL, and the
 * quoted number in the reply goes back through SetText as the last step, so an exception on the
 * way leaves Edit5 as it was.
 */
#include "weather/button1_click.h"

#include <string>

#include "weather/http_get.h"
#include "weather/reply_text.h"
#include "weather/request_url.h"
#include "weather/value_conversion.h"

namespace gw::weather {

const char kWeatherHost[] = GRADWANDLER_WEATHER_HOST;

namespace {
constexpr std::string_view kTemperatureKey = "temperature";
}  // namespace

void Button1Click(gw::WindowServices& window, const QueryOptions& options) {
  const std::string url =
      WeatherUrl(options.host, window.Text(Field::Edit9), window.Text(Field::Edit8));
  const HttpReply reply = HttpGet({.url = url,
                                   .host = options.host,
                                   .connectTimeout = options.connectTimeout,
                                   .totalTimeout = options.totalTimeout,
                                   .maxBodyBytes = options.maxBodyBytes});
  // HttpGet throws for a final status outside 200 to 299, so only 201 to 299 get here.
  if (reply.status != 200) {
    window.ShowMessage(kFetchFailedMessage);
    return;
  }
  const std::string text = ReplyText(reply.body);
  const double value = TextToDouble(QuotedValueAfter(text, kTemperatureKey));
  window.SetText(Field::Edit5, std::to_string(RoundHalfEven(value)));
}

}  // namespace gw::weather
