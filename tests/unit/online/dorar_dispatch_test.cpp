// dorar_search through the dispatcher: a task that reads its own argument and answers later.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "loopback_http_server.h"
#include "online_app.h"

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

}  // namespace
}  // namespace lumara
