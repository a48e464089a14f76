// lumara-invoke with --dorar-base/--ai-base: the five online and key commands end to end, the
// tool pointed at a loopback stand-in of both sites, the key in a real Secret Service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "loopback_http_server.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using testing_support::CannedReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

// Opened in binary mode, so the output is compared byte for byte.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InvokeTool, AnswersTheOnlineAndKeyCommands) {
  // The canned search reply wraps HTML markup in JSON; the tool has to pull the text, grader and
  // grade out of the markup, and fields the markup lacks come back empty.
  const std::string dorar_reply =
      nlohmann::json{
          {"ahadith",
           {{"result",
             "<div class=\"hadith\">1 - نص</div><div class=\"hadith-info\">"
             "<span>المحدث:</span> مسلم <span>خلاصة حكم المحدث:</span> <span>صحيح</span></div>"}}}}
          .dump();
  // One server stands in for both sites: the search path gets the search reply and every other
  // path gets the message reply.
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    if (r.path() == "/dorar_api.json") return CannedReply(200, "application/json", dorar_reply);
    return CannedReply(200, "application/json", R"({"type":"message","id":"m1"})");
  });
  test::TempDir dir;
  // The first claude call has no saved key, so it fails without sending anything. The key is saved
  // with its surrounding whitespace, which is trimmed before use, as the recorded header shows.
  const std::string input = R"({"cmd":"has_api_key"})"
                            "\n"
                            R"({"cmd":"claude","args":{"body":{"model":"m"}}})"
                            "\n"
                            R"({"cmd":"save_api_key","args":{"key":"  sk-invoke \n"}})"
                            "\n"
                            R"({"cmd":"has_api_key"})"
                            "\n"
                            R"({"cmd":"claude","args":{"body":{"model":"m","max_tokens":1}}})"
                            "\n"
                            R"({"cmd":"dorar_search","args":{"query":"نص"}})"
                            "\n"
                            R"({"cmd":"clear_api_key"})"
                            "\n"
                            R"({"cmd":"has_api_key"})"
                            "\n";
  std::ofstream(dir.path() / "in.jsonl") << input;
  // The commands go in on stdin and the replies come out on stdout through shell redirection; the
  // resources path points at a directory that does not exist.
  const std::string command =
      std::string(LUMARA_INVOKE) + " --resources " + (dir.path() / "none").string() + " --data " +
      (dir.path() / "data").string() + " --dorar-base " + server.base_url() + " --ai-base " +
      server.base_url() + " < " + (dir.path() / "in.jsonl").string() + " > " +
      (dir.path() / "out.jsonl").string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(read_file(dir.path() / "out.jsonl"),
            R"({"ok":false})"
            "\n"
            R"({"err":"No API key saved. Add it in Settings."})"
            "\n"
            R"({"ok":null})"
            "\n"
            R"({"ok":true})"
            "\n"
            R"({"ok":{"id":"m1","type":"message"}})"
            "\n"
            R"({"ok":[{"text":"نص","grader":"مسلم","source":"","num":"","grade":"صحيح"}]})"
            "\n"
            R"({"ok":null})"
            "\n"
            R"({"ok":false})"
            "\n");

  const auto requests = server.requests();
  // Only two requests arrive, because the claude call made before the key was saved never reached
  // the server.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path(), "/v1/messages");
  EXPECT_EQ(requests[0].header_values("x-api-key"), std::vector<std::string>{"sk-invoke"});
  // The body is re-serialised, so its keys arrive in sorted order rather than as they were
  // written.
  EXPECT_EQ(requests[0].body, R"({"max_tokens":1,"model":"m"})");
  EXPECT_EQ(requests[1].path(), "/dorar_api.json");
  // The query is form-encoded, in the same way as the add_query_params test.
  EXPECT_EQ(requests[1].query(), "skey=%D9%86%D8%B5&specialist=true");
}

}  // namespace
}  // namespace lumara
