// The argument reader: every kind, every rejection text.
#include "dispatch/args.h"

#include <gtest/gtest.h>

namespace lumara {
namespace {

// Drives ArgReader over one payload per case and compares the whole result as text: a value behind
// "ok:", or the prefix naming key and command followed by a reason. read picks the accessor by a
// kind string, so one table covers text, optional text, u16, u32, f64, boolean and raw JSON. The
// later tests cover key case, bytes payloads, non-object payloads, list reading element by
// element, and the quoting in describe_found.
Payload object(const char* text) {
  return nlohmann::json::parse(text);
}

// For key "v" and the default command this gives "invalid args `v` for command `cmd`: ", the start
// of every rejection in the table.
std::string prefix(const std::string& key, const std::string& command = "cmd") {
  return "invalid args `" + key + "` for command `" + command + "`: ";
}

struct Case {
  const char* kind;
  const char* args;
  const char* expected;  // "ok:<value>" or the reason after the prefix
};

std::string read(const ArgReader& reader, const std::string& kind) {
  // An error text passes through unchanged and a value is rendered behind "ok:", so success and
  // failure compare in a single EXPECT_EQ.
  auto show = [](auto&& result, auto&& render) -> std::string {
    if (!result) return result.error();
    return "ok:" + render(*result);
  };
  if (kind == "text") return show(reader.text("v"), [](const std::string& s) { return s; });
  if (kind == "optional") {
    return show(reader.optional_text("v"),
                [](const std::optional<std::string>& s) { return s ? *s : "<absent>"; });
  }
  if (kind == "u16") return show(reader.u16("v"), [](auto n) { return std::to_string(n); });
  if (kind == "u32") return show(reader.u32("v"), [](auto n) { return std::to_string(n); });
  // std::to_string prints a double with six decimals, so 51 is expected as "ok:51.000000".
  if (kind == "f64") return show(reader.f64("v"), [](double d) { return std::to_string(d); });
  if (kind == "bool") {
    return show(reader.boolean("v"), [](bool b) { return std::string(b ? "true" : "false"); });
  }
  if (kind == "json") {
    return show(reader.json_value("v"), [](const nlohmann::json& j) { return j.dump(); });
  }
  // A kind the table misspells yields a text that no case expects, so the mistake fails the test.
  return "unknown kind";
}

TEST(ArgReader, ReadsEachKindAndWordsEachRejection) {
  // Floats are refused for u16 even when whole, and 1e3 is reported as "1000.0"; null counts as
  // absent for optional text but is a wrong type for text.
  const Case cases[] = {
      {"text", R"({"v":"abc"})", "ok:abc"},
      {"text", R"({"v":""})", "ok:"},
      {"text", R"({})", "command cmd missing required key v"},
      {"text", R"({"v":null})", "invalid type: null, expected a string"},
      {"text", R"({"v":5})", "invalid type: integer `5`, expected a string"},
      {"text", R"({"v":true})", "invalid type: boolean `true`, expected a string"},
      {"text", R"({"v":[1]})", "invalid type: sequence, expected a string"},
      {"text", R"({"v":{"a":1}})", "invalid type: map, expected a string"},
      {"text", R"({"v":2.5})", "invalid type: floating point `2.5`, expected a string"},
      {"optional", R"({"v":"x"})", "ok:x"},
      {"optional", R"({})", "ok:<absent>"},
      {"optional", R"({"v":null})", "ok:<absent>"},
      {"optional", R"({"v":5})", "invalid type: integer `5`, expected a string"},
      {"u16", R"({"v":0})", "ok:0"},
      {"u16", R"({"v":65535})", "ok:65535"},
      {"u16", R"({"v":65536})", "invalid value: integer `65536`, expected u16"},
      {"u16", R"({"v":-1})", "invalid value: integer `-1`, expected u16"},
      {"u16", R"({"v":2.5})", "invalid type: floating point `2.5`, expected u16"},
      {"u16", R"({"v":2.0})", "invalid type: floating point `2.0`, expected u16"},
      {"u16", R"({"v":1e3})", "invalid type: floating point `1000.0`, expected u16"},
      {"u16", R"({"v":"7"})", "invalid type: string \"7\", expected u16"},
      {"u16", R"({"v":null})", "invalid type: null, expected u16"},
      {"u16", R"({})", "command cmd missing required key v"},
      {"u32", R"({"v":4294967295})", "ok:4294967295"},
      {"u32", R"({"v":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"u32", R"({"v":-5})", "invalid value: integer `-5`, expected u32"},
      {"f64", R"({"v":51})", "ok:51.000000"},
      {"f64", R"({"v":-33.5})", "ok:-33.500000"},
      {"f64", R"({"v":"51"})", "invalid type: string \"51\", expected f64"},
      {"f64", R"({"v":null})", "invalid type: null, expected f64"},
      {"bool", R"({"v":true})", "ok:true"},
      {"bool", R"({"v":false})", "ok:false"},
      {"bool", R"({"v":1})", "invalid type: integer `1`, expected a boolean"},
      {"bool", R"({"v":"true"})", "invalid type: string \"true\", expected a boolean"},
      {"json", R"({"v":null})", "ok:null"},
      {"json", R"({"v":{"b":[1,2]}})", "ok:{\"b\":[1,2]}"},
      {"json", R"({})", "command cmd missing required key v"},
  };
  for (const auto& c : cases) {
    Payload payload = object(c.args);
    ArgReader reader("cmd", payload);
    std::string expected = c.expected;
    // Only rejections get the prefix: "text" with {} expects "invalid args `v` for command `cmd`:
    // command cmd missing required key v".
    if (!expected.starts_with("ok:")) expected = prefix("v") + expected;
    EXPECT_EQ(read(reader, c.kind), expected) << c.kind << " " << c.args;
  }
}

TEST(ArgReader, KeysAreCaseSensitiveAndExtraKeysIgnored) {
  // "Key" does not stand for "key", so that read fails as missing, while the unrelated "other" key
  // causes no error.
  Payload payload = object(R"({"Key":"a","key2":"b","other":1})");
  ArgReader reader("kv_get", payload);
  EXPECT_EQ(reader.text("key").error(),
            prefix("key", "kv_get") + "command kv_get missing required key key");
  EXPECT_EQ(*reader.text("key2"), "b");
}

TEST(ArgReader, BytesPayloadNamesTheKey) {
  // A raw-byte payload, as a "bytes" request gives, fails any keyed read, optional_text included,
  // instead of treating the key as absent.
  Payload payload = std::vector<std::uint8_t>{1, 2, 3};
  ArgReader reader("search_get", payload);
  const std::string reason =
      "command search_get expected a value for key key but the IPC call used a bytes payload";
  EXPECT_EQ(reader.text("key").error(), prefix("key", "search_get") + reason);
  EXPECT_EQ(reader.optional_text("key").error(), prefix("key", "search_get") + reason);
}

TEST(ArgReader, NonObjectPayloadHasNoKeys) {
  // An array payload is read as having no keys and gives the same missing-key text as an object
  // without "key".
  Payload payload = nlohmann::json::parse("[1,2]");
  ArgReader reader("kv_get", payload);
  EXPECT_EQ(reader.text("key").error(),
            prefix("key", "kv_get") + "command kv_get missing required key key");
}

TEST(ArgReader, ListsReadEachElementAndStopAtTheFirstFailure) {
  // The element reader accepts positive integers only and names "x" as the expected type in its
  // error.
  ElementReader<int> positive = [](const nlohmann::json& j) -> std::expected<int, std::string> {
    if (!j.is_number_integer() || j.get<int>() <= 0) return std::unexpected(invalid_type(j, "x"));
    return j.get<int>();
  };
  Payload ok = object(R"({"v":[1,2,3]})");
  EXPECT_EQ(ArgReader("c", ok).list<int>("v", positive)->size(), 3u);
  Payload empty = object(R"({"v":[]})");
  EXPECT_TRUE(ArgReader("c", empty).list<int>("v", positive)->empty());
  // In [1,"a",-1] the string fails first, so the error quotes "a" and the -1 is never reached.
  Payload bad = object(R"({"v":[1,"a",-1]})");
  EXPECT_EQ(ArgReader("c", bad).list<int>("v", positive).error(),
            prefix("v", "c") + "invalid type: string \"a\", expected x");
  // A value that is not an array, null included, fails with "expected a sequence" before any
  // element is read.
  Payload not_list = object(R"({"v":{"a":1}})");
  EXPECT_EQ(ArgReader("c", not_list).list<int>("v", positive).error(),
            prefix("v", "c") + "invalid type: map, expected a sequence");
  Payload null_list = object(R"({"v":null})");
  EXPECT_EQ(ArgReader("c", null_list).list<int>("v", positive).error(),
            prefix("v", "c") + "invalid type: null, expected a sequence");
}

TEST(ArgReader, FoundTextsEscapeQuotesAndControls) {
  // Quotes, backslashes and newlines inside a found string come back escaped, and the largest
  // unsigned 64-bit value prints in full as an integer.
  EXPECT_EQ(describe_found(nlohmann::json("a\"b\\c\nd")), R"(string "a\"b\\c\nd")");
  EXPECT_EQ(describe_found(nlohmann::json(-0.5)), "floating point `-0.5`");
  EXPECT_EQ(describe_found(nlohmann::json(18446744073709551615ULL)),
            "integer `18446744073709551615`");
}

}  // namespace
}  // namespace lumara
