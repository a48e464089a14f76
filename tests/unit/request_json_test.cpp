// The reader of the page's requests (the bridge's messages and the test tool's lines): deep
// nesting is refused while parsing, before anything copies or writes out the value.
#include "dispatch/request_json.h"

#include <gtest/gtest.h>

#include <string>

namespace lumara {
namespace {

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  return text + std::string(depth, '}');
}

// A `claude` call whose body holds `depth` arrays, one inside the other.
std::string deep_claude_request(std::size_t depth) {
  return R"({"cmd":"claude","args":{"body":)" + nested_arrays(depth) + "}}";
}

TEST(RequestJson, RefusesNestingBeyondTheLimitAtAnyDepth) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"129 levels", nested_arrays(129)},
      {"a claude body 70,000 levels deep", deep_claude_request(70000)},
      {"args 90,000 levels deep", R"({"cmd":"kv_all","args":)" + nested_objects(90000) + "}"},
      {"a million levels, never closed", std::string(1000000, '[')},
      {"deep, then broken", std::string(200, '[') + "x"},
  };
  for (const auto& c : cases) {
    auto read = read_request_json(c.text);
    ASSERT_FALSE(read) << c.what;
    EXPECT_TRUE(read.error().too_deep) << c.what;
    EXPECT_EQ(read.error().text, "JSON nested deeper than 128 levels") << c.what;
  }
}

TEST(RequestJson, ReadsEverythingWithinTheLimit) {
  auto flat = read_request_json(
      R"({"cmd":"claude","args":{"body":{"model":"m","max_tokens":4,"messages":[{"role":"user","content":"ping"}]}}})");
  ASSERT_TRUE(flat);
  EXPECT_EQ((*flat)["args"]["body"]["messages"][0]["content"], "ping");

  auto deepest = read_request_json(nested_arrays(128));
  ASSERT_TRUE(deepest);
  const nlohmann::json* inner = &*deepest;
  int levels = 1;
  while (!inner->empty()) {
    inner = &(*inner)[0];
    ++levels;
  }
  EXPECT_EQ(levels, 128);
}

TEST(RequestJson, TextThatIsNotJsonIsNotCalledDeep) {
  for (const char* text : {"", "not json at all", "{\"cmd\":", "[[1]", "{\"a\":1}x"}) {
    auto read = read_request_json(text);
    ASSERT_FALSE(read) << text;
    EXPECT_FALSE(read.error().too_deep) << text;
    EXPECT_FALSE(read.error().text.empty()) << text;
  }
}

}  // namespace
}  // namespace lumara
