// The dispatcher: names, rejection of arguments before bodies run, and answers.
#include <gtest/gtest.h>

#include "support/test_app.h"

namespace lumara {
namespace {

using test::TestApp;

TEST(Dispatcher, UnknownNamesAreNotHandled) {
  TestApp t;
  // Names match exactly and case-sensitively; anything else, even one blank away, leaves the call
  // unhandled.
  for (const char* name : {"kv_All", "kv_all ", " kv_all", "KV_ALL", "", "get_everything"}) {
    auto result = t.call(name);
    EXPECT_FALSE(result.handled) << '"' << name << '"';
  }
  // command_not_found only formats the text "Command <name> not found".
  EXPECT_EQ(command_not_found("nope"), "Command nope not found");
}

TEST(Dispatcher, FirstFailingArgumentRejectsAndTheBodyDoesNotRun) {
  TestApp t;
  // Arguments are checked in declaration order, and the first failure stops the check, so with
  // both missing only `key` is reported.
  auto both_missing = t.call("kv_set", "{}");
  EXPECT_EQ(both_missing.outcome.err,
            "invalid args `key` for command `kv_set`: command kv_set missing required key key");
  auto value_wrong = t.call("kv_set", R"({"key":"k","value":7})");
  EXPECT_EQ(value_wrong.outcome.err,
            "invalid args `value` for command `kv_set`: invalid type: integer `7`, expected a "
            "string");
  // kv_get answers "null" for an absent key, which shows the rejected kv_set never wrote.
  EXPECT_EQ(t.call("kv_get", R"({"key":"k"})").outcome.ok, "null");  // nothing was written
}

TEST(Dispatcher, BytesPayloadRejectsCommandsWithArgumentsOnly) {
  TestApp t;
  // A raw bytes payload cannot supply named arguments. A command that needs any is refused, while
  // search_list, which has none, runs and answers "[]".
  auto with_args = t.call_with_payload("search_get", std::vector<std::uint8_t>{'{', '}'});
  EXPECT_EQ(with_args.outcome.err,
            "invalid args `key` for command `search_get`: command search_get expected a value "
            "for key key but the IPC call used a bytes payload");
  auto without_args = t.call_with_payload("search_list", std::vector<std::uint8_t>{1});
  EXPECT_EQ(without_args.outcome.ok, "[]");
}

TEST(Dispatcher, SetCloseToTrayStoresTheChoice) {
  TestApp t;
  EXPECT_EQ(t.call("set_close_to_tray", R"({"enabled":false})").outcome.ok, "null");
  EXPECT_FALSE(t.states->close_to_tray.value.load());
  EXPECT_EQ(t.call("set_close_to_tray", R"({"enabled":true})").outcome.ok, "null");
  EXPECT_TRUE(t.states->close_to_tray.value.load());
  auto as_number = t.call("set_close_to_tray", R"({"enabled":1})");
  EXPECT_EQ(as_number.outcome.err,
            "invalid args `enabled` for command `set_close_to_tray`: invalid type: integer `1`, "
            "expected a boolean");
  // A string "true" is refused too, and the stored true from before stays.
  auto as_text = t.call("set_close_to_tray", R"({"enabled":"true"})");
  EXPECT_TRUE(as_text.outcome.err);
  EXPECT_TRUE(t.states->close_to_tray.value.load());
}

TEST(Dispatcher, EachCallIsAnsweredExactlyOnce) {
  TestApp t;
  // Both a valid call and one refused during argument decoding must reach the responder exactly
  // once. dispatch_command returns true for a known name even when its arguments fail.
  for (const char* args : {R"({"key":"a","value":"b"})", "{}"}) {
    auto responder = std::make_shared<test::RecordingResponder>();
    ASSERT_TRUE(dispatch_command(t.app(), Call{"kv_set", nlohmann::json::parse(args), responder}));
    EXPECT_EQ(responder->wait().answers, 1);
  }
}

}  // namespace
}  // namespace lumara
