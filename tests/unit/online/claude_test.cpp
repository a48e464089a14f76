// The AI relay through the dispatcher, against a loopback stand-in of the provider, with the key
// in a real Secret Service.
#include "commands/claude.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_http_server.h"
#include "online_app.h"
#include "peak_memory.h"

namespace lumara {
namespace {

using test::OnlineApp;
using testing_support::CannedReply;
using testing_support::Drop;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

CannedReply json_reply(std::string body, int status = 200) {
  return CannedReply(status, "application/json", std::move(body));
}

// The headers the relay sets, in the order they arrived.
std::vector<std::string> relay_headers(const RecordedRequest& r) {
  std::vector<std::string> names;
  for (const auto& name : r.header_names()) {
    if (name == "x-api-key" || name == "anthropic-version" || name == "content-type") {
      names.push_back(name);
    }
  }
  return names;
}

constexpr const char* kMessageReply =
    R"({"type":"message","id":"msg_1","content":[{"type":"text","text":"نعم"}],)"
    R"("usage":{"output_tokens":3,"input_tokens":2},"stop_reason":null})";

TEST(Claude, WithoutAKeyIsRefusedBeforeAnyRequest) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply("{}"); });
  OnlineApp t(server.base_url());
  const auto outcome = t.call("claude", R"({"body":{"model":"m"}})");
  EXPECT_TRUE(t.handled);
  EXPECT_EQ(outcome.err, "No API key saved. Add it in Settings.");
  EXPECT_TRUE(server.requests().empty());
}

TEST(Claude, RelaysTheBodyWithTheStoredKeyAndAnswersTheReplyUnchanged) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply(kMessageReply); });
  OnlineApp t(server.base_url());
  ASSERT_EQ(t.call("save_api_key", R"({"key":"  sk-test-1 \n"})").ok, "null");

  const auto outcome = t.call(
      "claude", R"({"body":{"model":"claude-x","max_tokens":64,"system":"s",)"
                R"("messages":[{"role":"user","content":"سلام \"x\"\n"}],"temperature":0.5}})");
  ASSERT_TRUE(outcome.ok) << outcome.err.value_or("");
  EXPECT_EQ(*outcome.ok,
            R"({"content":[{"text":"نعم","type":"text"}],"id":"msg_1","stop_reason":null,)"
            R"("type":"message","usage":{"input_tokens":2,"output_tokens":3}})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.target, "/v1/messages");
  EXPECT_EQ(relay_headers(r),
            (std::vector<std::string>{"x-api-key", "anthropic-version", "content-type"}));
  EXPECT_EQ(r.header_values("x-api-key"), std::vector<std::string>{"sk-test-1"});
  EXPECT_EQ(r.header_values("anthropic-version"), std::vector<std::string>{"2023-06-01"});
  EXPECT_EQ(r.header_values("content-type"), std::vector<std::string>{"application/json"});
  EXPECT_TRUE(r.header_values("user-agent").empty());
  EXPECT_EQ(r.body, R"({"max_tokens":64,"messages":[{"content":"سلام \"x\"\n","role":"user"}],)"
                    R"("model":"claude-x","system":"s","temperature":0.5})");
}

TEST(Claude, BodiesThatAreNotObjectsAreSentAsTheyAre) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply("[]"); });
  OnlineApp t(server.base_url());
  ASSERT_EQ(t.call("save_api_key", R"({"key":"k"})").ok, "null");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"42", "42"},
      {"null", "null"},
      {R"("text")", R"("text")"},
      {R"([3,1,{"b":1,"a":[true,2.5e-3]}])", R"([3,1,{"a":[true,0.0025],"b":1}])"},
  };
  for (const auto& [arg, sent] : cases) {
    const auto outcome = t.call("claude", R"({"body":)" + arg + "}");
    EXPECT_EQ(outcome.ok, "[]") << arg;
    EXPECT_EQ(server.requests().back().body, sent) << arg;
  }
}

TEST(Claude, ProviderErrorsWithAJsonBodyAreAnswers) {
  for (const int status : {401, 429, 500}) {
    const std::string error =
        R"({"type":"error","error":{"type":"authentication_error","message":"invalid x-api-key"}})";
    LoopbackHttpServer server([&](const RecordedRequest&) { return json_reply(error, status); });
    OnlineApp t(server.base_url());
    ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-wrong"})").ok, "null");
    EXPECT_EQ(
        t.call("claude", R"({"body":{}})").ok,
        R"({"error":{"message":"invalid x-api-key","type":"authentication_error"},"type":"error"})")
        << status;
  }
}

// What happened comes first (with the status when it is not a success), the decoder's text after.
TEST(Claude, ReplyThatIsNotJsonSaysSoBeforeTheDecodeError) {
  // Nesting too deep to write back to the page counts as undecodable too.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    int status;
    std::string body;
    std::string start;
  };
  const std::string bad_gateway =
      "The AI service answered with status 502 Bad Gateway instead of the expected reply (error "
      "decoding response body: ";
  const Case cases[] = {
      {502, "<html><body>502 Bad Gateway</body></html>", bad_gateway},
      {502, "", bad_gateway},
      {502, deep, bad_gateway},
      {200, "<html>captive portal</html>",
       "The AI service answered with something that is not the expected reply (error decoding "
       "response body: "},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server(
        [&](const RecordedRequest&) { return CannedReply(c.status, "text/html", c.body); });
    OnlineApp t(server.base_url());
    ASSERT_EQ(t.call("save_api_key", R"({"key":"k"})").ok, "null");
    const auto outcome = t.call("claude", R"({"body":{}})");
    ASSERT_TRUE(outcome.err);
    EXPECT_TRUE(outcome.err->starts_with(c.start)) << *outcome.err;
  }
}

TEST(Claude, TransportFailuresAreTheClientsText) {
  for (const Drop drop : {Drop::BeforeReply, Drop::MidBody}) {
    LoopbackHttpServer server([&](const RecordedRequest&) {
      auto reply = json_reply(R"({"type":"message","content":[]})");
      reply.drop = drop;
      return reply;
    });
    OnlineApp t(server.base_url());
    ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-secret-value"})").ok, "null");
    const auto outcome = t.call("claude", R"({"body":{}})");
    ASSERT_TRUE(outcome.err);
    EXPECT_TRUE(outcome.err->starts_with("The AI service broke off the connection ("))
        << *outcome.err;
    EXPECT_EQ(outcome.err->find("sk-secret-value"), std::string::npos);
  }
}

TEST(Claude, EmptyStoredKeyStillSendsTheRequest) {
  const std::string auth_error =
      R"({"error":{"message":"x-api-key header is required","type":"authentication_error"},"type":"error"})";
  LoopbackHttpServer server([&](const RecordedRequest&) { return json_reply(auth_error, 401); });
  OnlineApp t(server.base_url());
  ASSERT_EQ(t.call("save_api_key", R"({"key":" \n "})").ok, "null");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
  EXPECT_EQ(t.call("claude", R"({"body":{}})").ok, auth_error);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header_values("x-api-key"), std::vector<std::string>{""});
}

TEST(Claude, KeyThatIsNoHeaderValueFailsWithoutARequest) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply("{}"); });
  OnlineApp t(server.base_url());
  // Inner line breaks survive the trimming; sent as they are they would add header lines.
  ASSERT_EQ(t.call("save_api_key", R"({"key":" sk-a\r\nX-Injected: yes "})").ok, "null");
  const auto outcome = t.call("claude", R"({"body":{}})");
  ASSERT_TRUE(outcome.err);
  EXPECT_NE(outcome.err->find("x-api-key"), std::string::npos) << *outcome.err;
  EXPECT_EQ(outcome.err->find("sk-a"), std::string::npos) << *outcome.err;
  EXPECT_TRUE(server.requests().empty());
}

TEST(Claude, BodyArgumentIsReadInTheTask) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply("{}"); });
  OnlineApp t(server.base_url());
  EXPECT_EQ(t.call("claude", "{}").err,
            "invalid args `body` for command `claude`: command claude missing required key body");
  EXPECT_TRUE(t.handled);
  // null is a JSON value: it reaches the body, which then finds no key.
  EXPECT_EQ(t.call("claude", R"({"body":null})").err, "No API key saved. Add it in Settings.");
  EXPECT_TRUE(server.requests().empty());
}

TEST(Claude, KeyRoundTripSaveHasRelayClearHas) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply(kMessageReply); });
  OnlineApp t(server.base_url());
  EXPECT_EQ(t.call("save_api_key", R"({"key":"\t sk-ant-round-trip \r\n"})").ok, "null");
  EXPECT_EQ(t.call("has_api_key").ok, "true");
  EXPECT_TRUE(t.call("claude", R"({"body":{"model":"m"}})").ok);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header_values("x-api-key"),
            std::vector<std::string>{"sk-ant-round-trip"});
  EXPECT_EQ(t.call("clear_api_key").ok, "null");
  EXPECT_EQ(t.call("has_api_key").ok, "false");
  EXPECT_EQ(t.call("claude", R"({"body":{"model":"m"}})").err,
            "No API key saved. Add it in Settings.");
  EXPECT_EQ(server.requests().size(), 1u);
}

// Holds every request until released (or a generous limit passes, so that a fault shows as a
// failure rather than a hang), then answers each with its own marker.
class Gate {
 public:
  CannedReply pass(const RecordedRequest& request) {
    std::unique_lock lock(mutex_);
    ++in_flight_;
    peak_ = std::max(peak_, in_flight_);
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
    --in_flight_;
    const auto body = nlohmann::json::parse(request.body);
    return json_reply(nlohmann::json{{"echo", body.at("n")}}.dump());
  }

  // Waits until `count` requests are held.
  bool wait_for_held(size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return in_flight_ >= count; });
  }

  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  size_t peak() {
    const std::lock_guard lock(mutex_);
    return peak_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t in_flight_ = 0;
  size_t peak_ = 0;
  bool released_ = false;
};

TEST(Claude, SeveralCallsRunAtOnceOffTheDispatchingThread) {
  constexpr size_t kCalls = 4;
  Gate gate;
  LoopbackHttpServer server([&](const RecordedRequest& r) { return gate.pass(r); });
  OnlineApp t(server.base_url());
  ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-concurrent"})").ok, "null");

  std::vector<std::shared_ptr<test::RecordingResponder>> calls;
  for (size_t i = 0; i < kCalls; ++i) {
    calls.push_back(t.start("claude", R"({"body":{"n":)" + std::to_string(i) + "}}"));
    ASSERT_TRUE(t.handled);
  }
  // Every call was handed on while the provider still holds all of them.
  ASSERT_TRUE(gate.wait_for_held(kCalls));
  for (auto& call : calls) EXPECT_EQ(call->outcome().answers, 0);
  // Meanwhile the dispatching thread still answers other commands.
  EXPECT_EQ(t.call("has_api_key").ok, "true");

  gate.release();
  for (size_t i = 0; i < kCalls; ++i) {
    const auto outcome = calls[i]->wait(std::chrono::seconds(30));
    EXPECT_EQ(outcome.answers, 1);
    EXPECT_EQ(outcome.ok, R"({"echo":)" + std::to_string(i) + "}");
  }
  EXPECT_EQ(gate.peak(), kCalls);
}

TEST(Claude, KeyChangesDoNotReachACallInFlight) {
  Gate gate;
  LoopbackHttpServer server([&](const RecordedRequest& r) { return gate.pass(r); });
  OnlineApp t(server.base_url());
  ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-old"})").ok, "null");
  auto in_flight = t.start("claude", R"({"body":{"n":1}})");
  ASSERT_TRUE(gate.wait_for_held(1));
  EXPECT_EQ(t.call("save_api_key", R"({"key":"sk-new"})").ok, "null");
  gate.release();
  EXPECT_EQ(in_flight->wait(std::chrono::seconds(30)).ok, R"({"echo":1})");
  EXPECT_EQ(server.requests()[0].header_values("x-api-key"), std::vector<std::string>{"sk-old"});
  // The next call reads the new key.
  EXPECT_TRUE(t.call("claude", R"({"body":{"n":2}})").ok);
  EXPECT_EQ(server.requests()[1].header_values("x-api-key"), std::vector<std::string>{"sk-new"});
}

// A provider that accepts the request and never answers: the call is given up with the client's
// text once nothing has arrived for the stall limit (shortened here from five minutes to one
// second), and a Dorar search made meanwhile is answered.
TEST(Claude, AProviderThatNeverAnswersIsGivenUp) {
  Gate gate;
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.path() == "/v1/messages") return gate.pass(r);
    return json_reply("{}");
  });
  OnlineApp t(server.base_url());
  t.endpoints.ai_limits = {std::chrono::seconds(5), 100, std::chrono::seconds(1)};
  ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-stalled"})").ok, "null");
  auto stalled = t.start("claude", R"({"body":{"n":1}})");
  ASSERT_TRUE(gate.wait_for_held(1));
  EXPECT_EQ(t.call("dorar_search", R"({"query":"x"})").ok, "[]");

  const auto outcome = stalled->wait(std::chrono::seconds(30));
  ASSERT_TRUE(outcome.err);
  EXPECT_TRUE(outcome.err->starts_with(
      "The AI service did not answer in time (Operation too slow. Less than 100 bytes/sec "
      "transferred"))
      << *outcome.err;
  gate.release();
}

// A provider that drips 200 bytes a second (fast enough for the stall test) or sends without
// end: four such calls fill every worker of the pool, and each ends with a plain error, by the
// deadline (shortened here from five minutes to 2 seconds) or by the size limit of 4 MiB (with
// the shipped figures); nothing of the reply reaches the page. A question queued behind them is
// answered while that provider still sends, and the process stays small.
TEST(Claude, DrippingAndEndlessRepliesEndInBoundedTimeAndMemory) {
  struct Case {
    const char* name;
    CannedReply reply;
    std::string error;
    bool short_deadline;  // only the size limit may end an endless reply, however slow the machine
  };
  const CannedReply drip = CannedReply::dripping(100000);
  const CannedReply endless = CannedReply::without_end();
  const Case cases[] = {
      {"drip", drip, "The AI service did not answer in time (no complete reply within 2 seconds)",
       true},
      {"endless", endless,
       "The AI service sent a reply that is too large (the reply is larger than 4 MiB)", false},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server([&](const RecordedRequest& request) {
      return request.body.find("bad") != std::string::npos ? c.reply : json_reply(kMessageReply);
    });
    OnlineApp t(server.base_url());
    if (c.short_deadline) t.endpoints.ai_limits.deadline = std::chrono::seconds(2);
    ASSERT_EQ(t.call("save_api_key", R"({"key":"sk-bounded"})").ok, "null");
    testing_support::reset_peak_memory();
    const std::size_t before = testing_support::resident_memory_bytes();

    std::vector<std::shared_ptr<test::RecordingResponder>> bad;
    for (int i = 0; i < 4; ++i) bad.push_back(t.start("claude", R"({"body":{"q":"bad"}})"));
    auto queued = t.start("claude", R"({"body":{"q":"good"}})");

    const auto answered = queued->wait(std::chrono::seconds(60));
    EXPECT_TRUE(answered.ok) << c.name << ": " << answered.err.value_or("no answer");
    for (const auto& call : bad) {
      const auto outcome = call->wait(std::chrono::seconds(30));
      EXPECT_EQ(outcome.err, c.error) << c.name;
    }
    EXPECT_LT(testing_support::peak_memory_bytes(), before + 128 * 1024 * 1024) << c.name;
  }
}

}  // namespace
}  // namespace lumara
