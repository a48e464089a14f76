// dorar_search through the dispatcher: a task that reads its own argument and answers later.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "loopback_http_server.h"
#include "online_app.h"
#include "peak_memory.h"

namespace lumara {
namespace {

using test::OnlineApp;
using testing_support::CannedReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

const std::string kReply =
    nlohmann::json{
        {"ahadith",
         {{"result",
           "<div class=\"hadith\">1 - إنما الأعمال بالنيات.</div><div class=\"hadith-info\">"
           "<span>الراوي:</span> عمر <span>المحدث:</span> البخاري <span>المصدر:</span> صحيح "
           "البخاري <span>الصفحة أو الرقم:</span> 1 <span>خلاصة حكم المحدث:</span> "
           "<span>[صحيح]</span></div>"
           "--------------"
           "<div class=\"hadith\">2 - نص آخر</div><div class=\"hadith-info\">"
           "<span>خلاصة حكم المحدث:</span> <span>ضعيف</span></div>"}}}}
        .dump();

TEST(DorarSearchCommand, AnswersTheAcceptedRecordsAsJson) {
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return CannedReply(200, "application/json", kReply); });
  OnlineApp t(server.base_url());
  EXPECT_EQ(t.call("dorar_search", R"({"query":"الأعمال"})").ok,
            R"([{"text":"إنما الأعمال بالنيات","grader":"البخاري","source":"صحيح البخاري",)"
            R"("num":"1","grade":"[صحيح]"}])");
}

TEST(DorarSearchCommand, QueryIsReadInTheTask) {
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return CannedReply(200, "application/json", "{}"); });
  OnlineApp t(server.base_url());
  EXPECT_EQ(t.call("dorar_search", "{}").err,
            "invalid args `query` for command `dorar_search`: command dorar_search missing "
            "required key query");
  EXPECT_TRUE(t.handled);
  EXPECT_EQ(t.call("dorar_search", R"({"query":5})").err,
            "invalid args `query` for command `dorar_search`: invalid type: integer `5`, expected "
            "a string");
  EXPECT_TRUE(server.requests().empty());
  // An empty query is still sent.
  EXPECT_EQ(t.call("dorar_search", R"({"query":""})").ok, "[]");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].query(), "skey=&specialist=true");
}

TEST(DorarSearchCommand, RunsOffTheDispatchingThread) {
  std::mutex mutex;
  std::condition_variable changed;
  bool arrived = false;
  bool released = false;
  LoopbackHttpServer server([&](const RecordedRequest&) {
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    return CannedReply(200, "application/json", kReply);
  });
  OnlineApp t(server.base_url());
  auto pending = t.start("dorar_search", R"({"query":"x"})");
  ASSERT_TRUE(t.handled);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return arrived; }));
  }
  EXPECT_EQ(pending->outcome().answers, 0);
  {
    const std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
  const auto outcome = pending->wait(std::chrono::seconds(30));
  EXPECT_EQ(outcome.answers, 1);
  EXPECT_TRUE(outcome.ok);
}

// Four searches at a server that accepts and never answers fill every worker of the pool; with a
// stall limit (shortened here from a minute to a second) they are given up with the client's
// text, and a search queued behind them is answered while that server still stalls.
TEST(DorarSearchCommand, StalledSearchesAreGivenUpAndTheNextOneRuns) {
  std::mutex mutex;
  std::condition_variable changed;
  bool released = false;
  LoopbackHttpServer server([&](const RecordedRequest& request) {
    if (request.query().starts_with("skey=stall")) {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
    }
    return CannedReply(200, "application/json", kReply);
  });
  OnlineApp t(server.base_url());
  t.endpoints.dorar_limits = {std::chrono::seconds(5), 100, std::chrono::seconds(1)};
  std::vector<std::shared_ptr<test::RecordingResponder>> stalled;
  for (int i = 0; i < 4; ++i) stalled.push_back(t.start("dorar_search", R"({"query":"stall"})"));
  auto queued = t.start("dorar_search", R"({"query":"x"})");

  const auto answered = queued->wait(std::chrono::seconds(50));
  EXPECT_EQ(answered.answers, 1);
  EXPECT_TRUE(answered.ok) << answered.err.value_or("no answer");
  for (const auto& call : stalled) {
    const auto outcome = call->wait(std::chrono::seconds(10));
    ASSERT_TRUE(outcome.err);
    EXPECT_TRUE(outcome.err->starts_with(
        "The Dorar hadith site did not answer in time (Operation too slow. Less than 100 "
        "bytes/sec transferred"))
        << *outcome.err;
  }
  {
    const std::lock_guard lock(mutex);
    released = true;
  }
  changed.notify_all();
}

// A site that drips 200 bytes a second (fast enough for the stall test) or sends without end:
// four such searches fill every worker of the pool, and each ends with a plain error, by the
// deadline (shortened here from 30 to 2 seconds) or by the size limit of 4 MiB (with the
// shipped figures). A search queued behind them is answered while that site still sends, and the
// process stays small.
TEST(DorarSearchCommand, DrippingAndEndlessRepliesEndInBoundedTimeAndMemory) {
  struct Case {
    const char* name;
    CannedReply reply;
    std::string error;
    bool short_deadline;  // only the size limit may end an endless reply, however slow the machine
  };
  const CannedReply drip = CannedReply::dripping(100000);
  const CannedReply endless = CannedReply::without_end();
  const Case cases[] = {
      {"drip", drip,
       "The Dorar hadith site did not answer in time (no complete reply within 2 seconds)", true},
      {"endless", endless,
       "The Dorar hadith site sent a reply that is too large (the reply is larger than 4 MiB)",
       false},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server([&](const RecordedRequest& request) {
      return request.query().starts_with("skey=bad") ? c.reply
                                                     : CannedReply(200, "application/json", kReply);
    });
    OnlineApp t(server.base_url());
    if (c.short_deadline) t.endpoints.dorar_limits.deadline = std::chrono::seconds(2);
    testing_support::reset_peak_memory();
    const std::size_t before = testing_support::resident_memory_bytes();

    std::vector<std::shared_ptr<test::RecordingResponder>> bad;
    for (int i = 0; i < 4; ++i) bad.push_back(t.start("dorar_search", R"({"query":"bad"})"));
    auto queued = t.start("dorar_search", R"({"query":"x"})");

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
