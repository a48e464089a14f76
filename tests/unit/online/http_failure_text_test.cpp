/*
 * Checks the user-facing sentences built from a failure: a subject phrase, a clause chosen by the
 * failure kind, then the detail in parentheses. It also checks the size and duration formatters
 * that produce the figures used in such details.
 */
#include "net/http_failure_text.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

TEST(HttpFailureText, SaysWhatHappenedThenTheDetail) {
  struct Case {
    HttpFailure kind;
    std::string expected;
  };
  // Each kind of failure gets its own clause; Request alone returns the detail unchanged, without
  // the subject.
  const Case cases[] = {
      {HttpFailure::Connect,
       "The AI service could not be reached (Could not resolve host: api.example)"},
      {HttpFailure::TimedOut,
       "The AI service did not answer in time (Could not resolve host: api.example)"},
      {HttpFailure::TooLarge,
       "The AI service sent a reply that is too large (Could not resolve host: api.example)"},
      {HttpFailure::Transfer,
       "The AI service broke off the connection (Could not resolve host: api.example)"},
      // A request that could not go out is about our side: its own text names the part.
      {HttpFailure::Request, "Could not resolve host: api.example"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(http_failure_text("The AI service", {c.kind, "Could not resolve host: api.example"}),
              c.expected);
  }
  // An empty detail leaves out the parentheses altogether.
  EXPECT_EQ(http_failure_text("The update server", {HttpFailure::TimedOut, ""}),
            "The update server did not answer in time");
}

TEST(HttpFailureText, AnUnexpectedReplyNamesItsStatusUnlessItIsASuccess) {
  const std::string detail = "[json.exception.parse_error.101] parse error at line 1, column 1";
  // A 200 is not named as a status; 502 gains its reason phrase, while 599 has none and is shown
  // as a bare number.
  EXPECT_EQ(unexpected_reply_text("The Dorar hadith site", 200, detail),
            "The Dorar hadith site answered with something that is not the expected reply (" +
                detail + ")");
  EXPECT_EQ(unexpected_reply_text("The Dorar hadith site", 502, detail),
            "The Dorar hadith site answered with status 502 Bad Gateway instead of the expected "
            "reply (" +
                detail + ")");
  EXPECT_EQ(unexpected_reply_text("The AI service", 599, "x"),
            "The AI service answered with status 599 instead of the expected reply (x)");
}

TEST(HttpFailureText, SizesAndDurationsReadAsPeopleWriteThem) {
  // Whole mebibytes and kibibytes use those units, and 1000 is not a multiple of 1024, so it stays
  // in bytes; a count of one takes the singular.
  EXPECT_EQ(format_byte_size(4 * 1024 * 1024), "4 MiB");
  EXPECT_EQ(format_byte_size(512 * 1024), "512 KiB");
  EXPECT_EQ(format_byte_size(1000), "1000 bytes");
  EXPECT_EQ(format_byte_size(1), "1 byte");
  EXPECT_EQ(format_duration(std::chrono::minutes(5)), "5 minutes");
  EXPECT_EQ(format_duration(std::chrono::seconds(30)), "30 seconds");
  EXPECT_EQ(format_duration(std::chrono::seconds(1)), "1 second");
  // 1500 ms is not a whole number of seconds, so it stays in milliseconds.
  EXPECT_EQ(format_duration(std::chrono::milliseconds(1500)), "1500 ms");
}

}  // namespace
}  // namespace lumara
