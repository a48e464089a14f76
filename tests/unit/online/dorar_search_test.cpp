#include "commands/dorar_search.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "loopback_http_server.h"

namespace lumara {
namespace {

using testing_support::CannedReply;
using testing_support::Drop;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

std::string block(std::string_view text, std::string_view grade, std::string_view grader) {
  return "<div class=\"hadith\">" + std::string(text) +
         "</div><div class=\"hadith-info\"><span class=\"info-subtitle\">الراوي:</span> أنس "
         "<span class=\"info-subtitle\">المحدث:</span> " +
         std::string(grader) +
         " <span class=\"info-subtitle\">المصدر:</span> صحيح مسلم "
         "<span class=\"info-subtitle\">الصفحة أو الرقم:</span> 45 "
         "<span class=\"info-subtitle\">خلاصة حكم المحدث:</span> <span>" +
         std::string(grade) + "</span></div>";
}

std::string reply_with(std::string_view fragment) {
  return nlohmann::json{{"ahadith", {{"result", fragment}}}}.dump();
}

CannedReply json_reply(std::string body, int status = 200) {
  return CannedReply(status, "application/json", std::move(body));
}

struct QueryCase {
  std::string query;
  std::string expected_query;
};

class DorarRequest : public testing::TestWithParam<QueryCase> {};

TEST_P(DorarRequest, SendsTheQueryExactlyWithTheSitesHeaders) {
  LoopbackHttpServer server([](const RecordedRequest&) { return json_reply("{}"); });
  const auto answer = dorar_search(GetParam().query, server.base_url());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_TRUE(answer->empty());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const RecordedRequest& r = requests[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path(), "/dorar_api.json");
  EXPECT_EQ(r.query(), GetParam().expected_query);
  std::vector<std::string> ours;
  for (const auto& name : r.header_names()) {
    if (name == "User-Agent" || name == "Referer") ours.push_back(name);
  }
  EXPECT_EQ(ours, (std::vector<std::string>{"User-Agent", "Referer"}));
  EXPECT_EQ(r.header_values("User-Agent"),
            std::vector<std::string>{"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                                     "(KHTML, like Gecko) Chrome/120.0 Safari/537.36"});
  EXPECT_EQ(r.header_values("Referer"), std::vector<std::string>{server.base_url() + "/"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DorarRequest,
    testing::Values(
        QueryCase{"الصلاة", "skey=%D8%A7%D9%84%D8%B5%D9%84%D8%A7%D8%A9&specialist=true"},
        QueryCase{"", "skey=&specialist=true"},
        // not trimmed; reserved characters cannot add parameters
        QueryCase{" a&specialist=false ", "skey=+a%26specialist%3Dfalse+&specialist=true"},
        QueryCase{"إنما الأعمال",
                  "skey=%D8%A5%D9%86%D9%85%D8%A7+%D8%A7%D9%84%D8%A3%D8%B9%D9%85%D8%A7%D9%84&"
                  "specialist=true"}));

TEST(DorarSearch, AnswersOnlySoundAndGoodResultsInOrder) {
  const std::string sep = "\n--------------\n";
  const std::string fragment =
      block("1 - الأول.", "صحيح", "مسلم") + sep + block("2 - الثاني", "ضعيف", "الألباني") + sep +
      block("3 - الثالث", "", "ابن حجر") + sep + block("4 - الرابع،", "إسناده حسن", "الهيثمي");
  LoopbackHttpServer server(
      [&](const RecordedRequest&) { return json_reply(reply_with(fragment)); });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  ASSERT_EQ(answer->size(), 2u);
  EXPECT_EQ((*answer)[0], (DorarHadith{"الأول", "مسلم", "صحيح مسلم", "45", "صحيح"}));
  EXPECT_EQ((*answer)[1], (DorarHadith{"الرابع", "الهيثمي", "صحيح مسلم", "45", "إسناده حسن"}));
  EXPECT_EQ(serialize_dorar_hadith((*answer)[0]).dump(),
            R"({"text":"الأول","grader":"مسلم","source":"صحيح مسلم","num":"45","grade":"صحيح"})");
}

TEST(DorarSearch, ReadsAnErrorStatusWithAJsonBodyLikeAnyReply) {
  LoopbackHttpServer server([&](const RecordedRequest&) {
    return json_reply(reply_with(block("نص", "صحيح", "البخاري")), 500);
  });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(answer->size(), 1u);
}

// What happened comes first (with the status when it is not a success), the parser's text after.
TEST(DorarSearch, ReplyThatIsNotJsonSaysSoBeforeTheParsersError) {
  struct Case {
    int status;
    std::string body;
    std::string start;
  };
  const Case cases[] = {
      {502, "<html><body><h1>502 Bad Gateway</h1></body></html>",
       "The Dorar hadith site answered with status 502 Bad Gateway instead of the expected reply "
       "([json.exception.parse_error.101] parse error"},
      {200, "",
       "The Dorar hadith site answered with something that is not the expected reply "
       "([json.exception.parse_error.101] parse error"},
  };
  for (const Case& c : cases) {
    LoopbackHttpServer server(
        [&](const RecordedRequest&) { return CannedReply(c.status, "text/html", c.body); });
    const auto answer = dorar_search("x", server.base_url());
    ASSERT_FALSE(answer.has_value());
    EXPECT_TRUE(answer.error().starts_with(c.start)) << answer.error();
    EXPECT_TRUE(answer.error().ends_with(")")) << answer.error();
  }
}

TEST(DorarSearch, DeeplyNestedReplyIsRefusedNotFollowed) {
  const std::string deep =
      R"({"ahadith":)" + std::string(200000, '[') + std::string(200000, ']') + "}";
  LoopbackHttpServer server(
      [&](const RecordedRequest&) { return CannedReply(200, "application/json", deep); });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "The Dorar hadith site answered with something that is not the expected reply (JSON "
            "nested deeper than 128 levels)");
}

TEST(DorarSearch, JsonWithoutAResultTextIsAnEmptyAnswer) {
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return json_reply(R"({"ahadith":{"result":7}})"); });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_TRUE(answer->empty());
}

TEST(DorarSearch, InvalidUtf8IsReplacedBeforeParsing) {
  // A stray byte inside the result text; the reply is otherwise fine.
  std::string body = reply_with(block("قال @@ هنا", "صحيح", "مسلم"));
  body.replace(body.find("@@"), 2, "\xFF\xFE");
  LoopbackHttpServer server([&](const RecordedRequest&) { return json_reply(body); });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_TRUE(answer.has_value()) << answer.error();
  ASSERT_EQ(answer->size(), 1u);
  EXPECT_EQ((*answer)[0].text, "قال \uFFFD\uFFFD هنا");
}

TEST(DorarSearch, TransportFailureSaysSoBeforeTheClientsText) {
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return CannedReply::dropped(Drop::BeforeReply); });
  const auto answer = dorar_search("x", server.base_url());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "The Dorar hadith site broke off the connection (Empty reply from server)");
}

}  // namespace
}  // namespace lumara
