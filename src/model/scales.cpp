#include "scales.h"

#include "extended.h"

namespace gw {
namespace {

// The constants written 0.8, 0.525, 5/9 and 40/21: each the Extended value nearest to the
// fraction (the compiler rounds the literal and folds the quotient correctly).
const Extended kFourFifths = 0.8L;
const Extended kRomerFactor = 0.525L;
const Extended kFiveNinths = Extended(5.0L) / Extended(9.0L);
const Extended kFortyTwentyFirsts = Extended(40.0L) / Extended(21.0L);

std::int32_t Round(Extended x) {
  return static_cast<std::int32_t>(RoundHalfEven(x));
}

// B - M, then divided by 100, then times C, then plus M.
std::int32_t CustomFromCelsius(CustomScale custom, std::int32_t celsius) {
  auto t = Extended(custom.boiling - custom.melting);
  t = t / Extended(100);
  t = t * Extended(celsius);
  t = t + Extended(custom.melting);
  return Round(t);
}

}  // namespace

std::int32_t CustomLowerBound(CustomScale custom) {
  return CustomFromCelsius(custom, kCelsiusRange.low);
}

Range TypedRange(int index, CustomScale custom) {
  if (index == kCustomScale) {
    const std::int32_t lower = CustomLowerBound(custom);
    return lower <= custom.boiling ? Range{lower, custom.boiling} : Range{custom.boiling, lower};
  }
  return kFixedScales.at(static_cast<std::size_t>(index)).typed;
}

Range SpinRange(int index, CustomScale custom) {
  if (index == kCustomScale) return {CustomLowerBound(custom), custom.boiling};
  return kFixedScales.at(static_cast<std::size_t>(index)).spin;
}

std::optional<std::int32_t> ScaleFromCelsius(int index, std::int32_t celsius, CustomScale custom) {
  Extended t;
  switch (index) {
    case kFahrenheit:
      t = Extended(9 * celsius);
      t = t / Extended(5);
      t = t + Extended(32);
      return Round(t);
    case kReaumur:
      t = Extended(celsius) * kFourFifths;
      return Round(t);
    case kDelisle:
      t = Extended(100 - celsius);
      t = t * Extended(1.5L);
      return Round(t);
    case kRomer:
      t = Extended(celsius) * kRomerFactor;
      t = t + Extended(7.5L);
      return Round(t);
    case kCustomScale:
      return CustomFromCelsius(custom, celsius);
    default:
      return std::nullopt;
  }
}

HeldScaleValue CelsiusFromScale(int index, std::int32_t scale, CustomScale custom) {
  if (!IsScaleIndex(index) || (index == kCustomScale && custom.boiling == custom.melting)) {
    return {scale, std::nullopt};
  }
  const std::int32_t held = Hold(scale, TypedRange(index, custom));
  Extended t;
  switch (index) {
    case kFahrenheit:
      t = Extended(held - 32);
      t = t * kFiveNinths;
      break;
    case kReaumur:
      t = Extended(held) * Extended(1.25L);
      break;
    case kDelisle:
      t = Extended(held) / Extended(1.5L);
      t = Extended(100) - t;
      break;
    case kRomer:
      t = Extended(held) - Extended(7.5L);
      t = t * kFortyTwentyFirsts;
      break;
    default:  // kCustomScale
      t = Extended(100) / Extended(custom.boiling - custom.melting);
      t = t * Extended(held - custom.melting);
      break;
  }
  return {held, Round(t)};
}

std::optional<std::string> HeadText(int index, std::string_view customSymbol) {
  if (index == kCustomScale) return std::string(customSymbol);
  if (!IsScaleIndex(index)) return std::nullopt;
  return std::string(kFixedScales.at(static_cast<std::size_t>(index)).headText);
}

std::optional<std::string> ValueLine(int index, std::int32_t value, std::string_view customSymbol) {
  if (!IsScaleIndex(index)) return std::nullopt;
  std::string line = std::to_string(value);
  if (index == kCustomScale) {
    line += ' ';
    line += customSymbol;
  } else {
    line += kFixedScales.at(static_cast<std::size_t>(index)).valueSuffix;
  }
  return line;
}

}  // namespace gw
