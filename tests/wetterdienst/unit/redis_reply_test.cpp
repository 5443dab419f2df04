// SPDX-FileCopyrightText: 2026 The Gradwandler developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Redis' replies read as they come: RESP whole, in part, or refused when larger than any reply
// the service asks for, deeper, malformed or followed by more. The link that reads them from a
// socket: socket/redis_link_test.cpp.
// Built where the service has Redis (GRADWANDLER_SHARED_CACHE).
#include <gtest/gtest.h>
#ifdef GRADWANDLER_SHARED_CACHE

#include <initializer_list>
#include <string>

#include "wetterdienst/cache/redis/redis_link.h"

namespace gw::wetterdienst {
namespace {

TEST(RedisReplyParse, ReadsRespAndRefusesWhatIsTooLargeOrNone) {
  struct Row {
    std::string text;
    ReplyParse parsed;
  };
  const std::string most(kMostReplyBytes - 12, 'x');
  for (const Row& row : std::initializer_list<Row>{
           {"+OK\r\n", ReplyParse::kDone},
           {"-ERR nein\r\n", ReplyParse::kDone},
           {":-12\r\n", ReplyParse::kDone},
           {"$5\r\nhallo\r\n", ReplyParse::kDone},
           {"$-1\r\n", ReplyParse::kDone},
           {"*3\r\n$5\r\nfresh\r\n$3\r\n1 2\r\n:5\r\n", ReplyParse::kDone},
           {"*0\r\n", ReplyParse::kDone},
           {"$" + std::to_string(most.size()) + "\r\n" + most + "\r\n", ReplyParse::kDone},
           {"", ReplyParse::kIncomplete},
           {"+OK", ReplyParse::kIncomplete},
           {"$5\r\nhal", ReplyParse::kIncomplete},
           {"*3\r\n:1\r\n", ReplyParse::kIncomplete},
           {"$67108864\r\n", ReplyParse::kBad},  // a 64 MiB value: refused at its length
           {"*2147483647\r\n", ReplyParse::kBad},
           {"*2\r\n*2\r\n*1\r\n:1\r\n", ReplyParse::kBad},  // deeper than any reply of ours
           {"-" + std::string(kMostReplyBytes, 'E') + "\r\n", ReplyParse::kBad},
           {"+" + std::string(kMostReplyBytes, 'a'), ReplyParse::kBad},  // a line without end
           {"$5\r\nhalloX\r\n", ReplyParse::kBad},
           {":12x\r\n", ReplyParse::kBad},
           {":\r\n", ReplyParse::kBad},
           {"$-2\r\n", ReplyParse::kBad},
           {"+OK\r\n+OK\r\n", ReplyParse::kBad},  // more than was asked for
           {"HTTP/1.1 200 OK\r\n", ReplyParse::kBad},
       }) {
    RedisReply reply;
    EXPECT_EQ(ParseRedisReply(row.text, reply), row.parsed) << row.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace gw::wetterdienst
#endif  // GRADWANDLER_SHARED_CACHE
