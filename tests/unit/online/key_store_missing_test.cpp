// No Secret Service at all (the session bus is unreachable): the key commands fail with the
// store's text, has_api_key answers false, and claude makes no request.
#include <gtest/gtest.h>

#include "commands/claude.h"
#include "loopback_http_server.h"
#include "online_app.h"

namespace lumara {
namespace {

using testing_support::CannedReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

TEST(NoCredentialStore, KeyCommandsReportTheStoresFailure) {
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return CannedReply(200, "application/json", "{}"); });
  test::OnlineApp t(server.base_url());
  EXPECT_EQ(t.call("has_api_key").ok, "false");

  const auto saved = t.call("save_api_key", R"({"key":"sk"})");
  ASSERT_TRUE(saved.err);
  EXPECT_TRUE(saved.err->starts_with("Credential store error while storing the secret: "))
      << *saved.err;

  const auto cleared = t.call("clear_api_key");
  ASSERT_TRUE(cleared.err);
  EXPECT_TRUE(cleared.err->starts_with("Credential store error while removing the secret: "))
      << *cleared.err;

  EXPECT_EQ(t.call("claude", R"({"body":{}})").err, "No API key saved. Add it in Settings.");
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace lumara
