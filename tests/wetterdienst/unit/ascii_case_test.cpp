// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Case-insensitive comparison as HTTP has it (ASCII letters only) and reading a list of tokens
// with it: neither reads a byte beyond its texts, which the heap copies below hold to under
// AddressSanitizer, nor takes a byte of another script or case table for a letter.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "wetterdienst/http/ascii_case.h"
#include "wetterdienst/http/field_value.h"

namespace gw::wetterdienst {
namespace {

// A copy of `text` in a heap block of exactly its size (a vector built from a range has no
// room to spare): a read past its end is a fault under AddressSanitizer, where a std::string's
// terminating NUL would hide it.
class Exact {
 public:
  explicit Exact(std::string_view text) : bytes_(text.begin(), text.end()) {}
  [[nodiscard]] std::string_view View() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::vector<char> bytes_;
};

struct CaseCase {
  std::string a;
  std::string b;
  bool equal;
  friend void PrintTo(const CaseCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.a) << " vs " << ::testing::PrintToString(c.b);
  }
};

class IgnoringCase : public ::testing::TestWithParam<CaseCase> {};

TEST_P(IgnoringCase, ComparesAsciiLettersOnlyAndReadsNoFurther) {
  const CaseCase& c = GetParam();
  const Exact a(c.a);
  const Exact b(c.b);
  EXPECT_EQ(EqualIgnoringCase(a.View(), b.View()), c.equal);
  EXPECT_EQ(EqualIgnoringCase(b.View(), a.View()), c.equal);
}

INSTANTIATE_TEST_SUITE_P(
    Ascii, IgnoringCase,
    ::testing::Values(
        CaseCase{"", "", true}, CaseCase{"chunked", "chunked", true},
        CaseCase{"Chunked", "cHUNKED", true}, CaseCase{"chunked", "chunke", false},
        CaseCase{"chunked", "chunkee", false},
        // Differing in case only, last byte or first: where Beast 1.74's iequals reads one
        // byte past the end (a request-target "Http://" cut off at the end of its buffer).
        CaseCase{"Http://", "http://", true}, CaseCase{"http:/", "http:/", true},
        CaseCase{"localhosT", "localhost", true}, CaseCase{"\x01Http://", "https://", false},
        CaseCase{"\x01Http://", "\x01hTTP://", true}, CaseCase{"A", "a", true},
        // Neighbours of the letters, which a tolower by subtraction would mistake.
        CaseCase{"@", "`", false}, CaseCase{"[", "{", false}, CaseCase{"^", "~", false},
        // Latin-1's and UTF-8's letters are no ASCII letters, whatever the locale.
        CaseCase{"\xC4", "\xE4", false}, CaseCase{"\xC3\x84", "\xC3\xA4", false},
        CaseCase{"K", "\xE2\x84\xAA", false}, CaseCase{"\x80", "\x80", true}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

struct TokenCase {
  std::string list;
  bool hasClose;
  friend void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.list);
  }
};

class TokenList : public ::testing::TestWithParam<TokenCase> {};

// RFC 9110, 5.6.1: #element lists, with empty elements and blanks around the commas.
TEST_P(TokenList, NamesATokenIgnoringCase) {
  const Exact list(GetParam().list);
  EXPECT_EQ(ListHasToken(list.View(), "close"), GetParam().hasClose);
}

INSTANTIATE_TEST_SUITE_P(
    Connection, TokenList,
    ::testing::Values(TokenCase{"close", true}, TokenCase{"CLOSE", true}, TokenCase{"closE", true},
                      TokenCase{"", false}, TokenCase{"keep-alive", false},
                      TokenCase{"upgrade, close", true}, TokenCase{" ,, close ,", true},
                      TokenCase{"\tclose\t", true}, TokenCase{"closed", false},
                      TokenCase{"unclose", false}, TokenCase{"clos", false},
                      TokenCase{"close-it", false}, TokenCase{"\"close\"", false},
                      // Read up to the first element that is no token, and no further.
                      TokenCase{"a b, close", false}, TokenCase{"close, a b", true},
                      TokenCase{"a;b, close", false}),
    [](const auto& info) { return "List" + std::to_string(info.index); });

}  // namespace
}  // namespace gw::wetterdienst
