// The key commands against a real Secret Service (gnome-keyring in a private D-Bus session).
#include "commands/api_key.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "online_app.h"

namespace lumara {
namespace {

using test::OnlineApp;

struct ToolResult {
  int status = -1;
  std::string output;
};

// Runs secret-tool, which finds the entry by its two attributes alone, as any other program
// of the desktop would.
ToolResult secret_tool(const std::string& verb) {
  const std::string command =
      "secret-tool " + verb + " service com.orvanta.lumara account anthropic_api_key 2>/dev/null";
  ToolResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  result.status = pclose(pipe);
  return result;
}

std::string stored_key() {
  auto entry = open_api_key_entry();
  EXPECT_TRUE(entry.has_value());
  auto secret = read_credential(*entry);
  return secret ? *secret : "<" + secret.error().message + ">";
}

TEST(ApiKey, SavedKeyIsTrimmedAndFoundUnderTheEntrysName) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
  EXPECT_EQ(t.call("save_api_key", R"({"key":" \n\tsk-ant-api03-AbC_9\u3000\u00a0\r\n"})").ok,
            "null");
  EXPECT_EQ(t.call("has_api_key").ok, "true");
  EXPECT_EQ(stored_key(), "sk-ant-api03-AbC_9");
  const ToolResult looked_up = secret_tool("lookup");
  EXPECT_EQ(looked_up.status, 0);
  EXPECT_EQ(looked_up.output, "sk-ant-api03-AbC_9");
}

TEST(ApiKey, WhiteSpaceOnlyStoresAnEmptyKeyThatDoesNotCount) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("save_api_key", R"({"key":" \r\n\u2003 "})").ok, "null");
  EXPECT_EQ(stored_key(), "");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
}

TEST(ApiKey, SavingAgainReplacesTheOneEntry) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("save_api_key", R"({"key":"first"})").ok, "null");
  EXPECT_EQ(t.call("save_api_key", R"({"key":"مفتاح-٣"})").ok, "null");
  EXPECT_EQ(stored_key(), "مفتاح-٣");
  // One item only: clearing it once leaves nothing behind.
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
  EXPECT_NE(secret_tool("lookup").status, 0);
}

TEST(ApiKey, ClearingNothingIsNotAnError) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
  EXPECT_EQ(t.call("save_api_key", R"({"key":"k"})").ok, "null");
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
}

TEST(ApiKey, KeyRemovedOutsideTheProgramIsNoticedAtOnce) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("save_api_key", R"({"key":"k"})").ok, "null");
  EXPECT_EQ(t.call("has_api_key").ok, "true");
  EXPECT_EQ(secret_tool("clear").status, 0);
  EXPECT_EQ(t.call("has_api_key").ok, "false");
}

TEST(ApiKey, ArgumentsAreReadBeforeTheStoreIsTouched) {
  OnlineApp t("http://127.0.0.1:9");
  EXPECT_EQ(t.call("save_api_key", "{}").err,
            "invalid args `key` for command `save_api_key`: command save_api_key missing "
            "required key key");
  EXPECT_EQ(t.call("save_api_key", R"({"key":null})").err,
            "invalid args `key` for command `save_api_key`: invalid type: null, expected a string");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
  // Commands without arguments ignore whatever is sent.
  EXPECT_EQ(t.call("has_api_key", R"({"key":"x"})").ok, "false");
}

}  // namespace
}  // namespace lumara
