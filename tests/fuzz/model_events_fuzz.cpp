// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Random sequences of what a user can do to the window (type any text into any field, spin,
// pick or type in the scale list, check and uncheck with any points, repaint), replayed against
// the model and the in-memory window. After every step: kelvin follows Celsius, the guard is
// off, and every accepted change was drawn exactly once.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_bytes.h"
#include "fuzz_check.h"
#include "in_memory_window.h"
#include "model/handler_routing.h"
#include "model/temperature_model.h"

namespace {

using gw::Field;
using gw::StepDirection;

class Input : public gw::fuzz::FuzzBytes {
 public:
  using FuzzBytes::FuzzBytes;
  std::string Text() {
    // Mostly characters that mean something to EditValue, now and then any byte.
    static constexpr std::string_view kAlphabet = "0123456789-+$xX .aF,";
    std::string text;
    const int length = Byte() % 12;
    for (int i = 0; i < length; ++i) {
      const std::uint8_t b = Byte();
      text += b >= 0xF0 ? static_cast<char>(Byte()) : kAlphabet[b % kAlphabet.size()];
    }
    return text;
  }
  std::string Point() {
    static constexpr std::array<const char*, 10> kPoints{"42",  "-14", "32000", "-32000", "0",
                                                         "100", "2",   "1",     "40000",  "-1"};
    const std::uint8_t b = Byte();
    if (b < 200) return kPoints.at(b % kPoints.size());
    return std::to_string(static_cast<std::int16_t>(Byte() << 8 | Byte()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gw::testing::InMemoryWindow window;
  gw::TemperatureModel model(window);
  gw::HandlerRouting router(model);
  window.SetEventSink(&router);
  router.Activated();

  Input in(data, size);
  while (!in.Done()) {
    window.ClearLog();
    int expectedRedraws = 0;
    switch (in.Byte() % 6) {
      case 0: {
        const auto field = static_cast<Field>(in.Byte() % gw::kFieldCount);
        const std::string text = in.Text();
        const bool changes = window.Text(field) != text;
        const bool linked =
            field == Field::Celsius || field == Field::Scale || field == Field::Kelvin;
        window.UserReplaceText(field, text);
        expectedRedraws = changes && linked ? 1 : 0;
        break;
      }
      case 1: {
        const auto spin = static_cast<gw::Spin>(in.Byte() % gw::kSpinCount);
        const std::string before = window.Text(gw::BoundField(spin));
        window.UserSpinClick(spin, in.Byte() % 2 == 0 ? StepDirection::Up : StepDirection::Down);
        expectedRedraws = window.Text(gw::BoundField(spin)) != before ? 1 : 0;
        break;
      }
      case 2:
        window.UserSelectItem(in.Byte() % window.ItemCount());
        expectedRedraws = 1;
        break;
      case 3:
        window.UserTypeInList(in.Text());
        expectedRedraws = 1;
        break;
      case 4:
        window.SetText(Field::CustomBoiling, in.Point());
        window.SetText(Field::CustomMelting, in.Point());
        window.UserToggleCheckBox();
        expectedRedraws = window.Checked() ? 0 : 1;
        break;
      default:
        router.PaintRequested();
        expectedRedraws = 1;
        break;
    }
    const gw::ModelState& s = model.State();
    FUZZ_CHECK(!s.Updating);
    FUZZ_CHECK(s.KelvinValue == s.CelsiusValue + 273);
    FUZZ_CHECK(s.CelsiusValue >= -50 && s.CelsiusValue <= 102);
    FUZZ_CHECK(window.Count("compose") == expectedRedraws);
    FUZZ_CHECK(window.Count("present") == expectedRedraws);
    FUZZ_CHECK(window.ItemCount() == 4 || window.ItemCount() == 5);
    FUZZ_CHECK(window.ItemCount() == 4 || s.CustomBoiling != s.CustomMelting);
  }
  return 0;
}
