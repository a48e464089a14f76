// The whole update check over real HTTP: a loopback server publishes the manifest and a package
// signed with the minisign tool; the program's HTTP client fetches them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>

#include "loopback_http_server.h"
#include "online_app.h"
#include "peak_memory.h"
#include "support/signing_key.h"
#include "support/test_app.h"
#include "support/update_fakes.h"
#include "update/check_for_update.h"
#include "update/http_fetch.h"
#include "update/update_flow.h"

namespace lumara {
namespace {

using test::DialogShell;
using test::SigningKey;
using test::TempDir;
using testing_support::CannedReply;
using testing_support::Drop;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

// The update tests compare the program file against these two texts to tell whether an install
// happened. Both are runnable scripts, so the restart test can also run the file that was
// installed.
const std::string kOldProgram = "#!/bin/sh\necho old 1.0.3\n";
const std::string kNewProgram = "#!/bin/sh\necho new 1.0.4\n";

// Reads in binary mode so the installed bytes compare exactly with the text that was served.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An address where nothing listens: a port taken and released again.
std::string refused_base() {
  // The port is never listened on, and the socket is closed before returning. A connection to the
  // returned URL therefore finds no listener and is refused rather than left waiting.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero-initialised, so sin_port is 0 and bind lets the kernel choose any free loopback port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // getsockname reads back the port the kernel chose for the bind with port 0.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// The CannedReply constructor takes no drop mode, so it is set on the copy afterwards; Drop::None
// keeps the reply whole.
CannedReply reply(int status, std::string type, std::string body, Drop drop = Drop::None) {
  CannedReply canned(status, std::move(type), std::move(body));
  canned.drop = drop;
  return canned;
}

// The update server: canned replies by path; anything else is 404.
class UpdateServer {
 public:
  // The handler runs on the loopback server's side while tests call serve() between checks, so the
  // lookup takes the same mutex. A path with no entry, including one with an extra suffix, gets a
  // 404 reply.
  UpdateServer()
      : server_([this](const RecordedRequest& request) {
          std::lock_guard lock(mutex_);
          const auto it = replies_.find(request.path());
          return it == replies_.end() ? CannedReply{404, "text/plain", "no such file"} : it->second;
        }) {}

  // A later call for the same path replaces the earlier reply, which lets a test swap replies
  // between checks on one server.
  void serve(const std::string& path, CannedReply reply) {
    std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }
  // Publishes the manifest form with a platforms map. The key matches the "linux-x86_64" target
  // the fixture's service is created with, and the url points at serve_package's path.
  void publish(const std::string& version, const std::string& signature) {
    serve("/Lumara/latest.json",
          {200, "application/json",
           R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2025-03-01T10:20:30Z",)" +
               R"("platforms":{"linux-x86_64":{"url":")" + package_url() + R"(","signature":")" +
               signature + R"("}}})"});
  }
  // The package path is the one publish() puts in the manifest, so a published version and this
  // body belong together.
  void serve_package(std::string body, int status = 200, Drop drop = Drop::None) {
    serve("/Lumara/lumara-1.0.4", reply(status, "application/octet-stream", std::move(body), drop));
  }
  std::string endpoint() const { return server_.base_url() + "/Lumara/latest.json"; }
  std::string package_url() const { return server_.base_url() + "/Lumara/lumara-1.0.4"; }
  std::vector<RecordedRequest> requests() const { return server_.requests(); }
  // Scans every recorded request. The tests use it to prove that no download began, for example
  // after a declined offer or a version that is not newer.
  bool package_requested() const {
    for (const auto& request : requests()) {
      if (request.path() == "/Lumara/lumara-1.0.4") return true;
    }
    return false;
  }

 private:
  // mutex_ and replies_ are declared before server_, so they are built before the server's handler
  // can run and destroyed only after the server is gone.
  std::mutex mutex_;
  std::map<std::string, CannedReply> replies_;
  LoopbackHttpServer server_;
};

class UpdateOverHttp : public ::testing::Test {
 protected:
  // Each test starts with the old script at mode 0755, so an install can be checked both for the
  // new contents and for keeping the mode.
  UpdateOverHttp() {
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << kOldProgram;
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }

  // Builds a service that claims version 1.0.3 and installs into the fixture's program file. The
  // restart callback records the executable and returns a message instead of restarting, so tests
  // can count restarts.
  UpdateService service(const std::string& endpoint,
                        UpdateTransferLimits limits = kUpdateTransferLimits) {
    auto created = UpdateService::create({{endpoint},
                                          key.public_key(),
                                          "1.0.3",
                                          "linux-x86_64",
                                          program,
                                          http_update_fetch(limits),
                                          [this](const std::filesystem::path& executable) {
                                            restarts.push_back(executable);
                                            return std::string("test: no restart");
                                          }});
    EXPECT_TRUE(created) << created.error();
    return std::move(*created);
  }

  // Runs the check with the user answering `answers` in turn; returns the dialogs shown.
  std::vector<DialogRequest> check(std::initializer_list<bool> answers,
                                   const std::string& endpoint = {},
                                   UpdateTransferLimits limits = kUpdateTransferLimits) {
    // Answers are queued in order: the first goes to the offer dialog, the second to the restart
    // question.
    DialogShell shell;
    for (bool answer : answers) shell.queue_dialog_answer(answer);
    // An empty endpoint means the fixture server's manifest.
    auto s = service(endpoint.empty() ? server.endpoint() : endpoint, limits);
    run_update_check(s, shell);
    return shell.dialogs();
  }

  // dir is declared first because key and program are initialised from its path.
  TempDir dir;
  SigningKey key{dir.path() / "keys"};
  std::filesystem::path program = dir.path() / "bin" / "lumara";
  UpdateServer server;
  std::vector<std::filesystem::path> restarts;
};

TEST_F(UpdateOverHttp, AcceptedUpdateIsDownloadedVerifiedAndInstalled) {
  server.publish("1.0.4", key.sign(kNewProgram));
  server.serve_package(kNewProgram);
  // Two yes answers accept the offer and then the restart.
  const auto dialogs = check({true, true});

  EXPECT_EQ(read_file(program), kNewProgram);
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  // The file's permission bits are masked off the mode; the installed file must keep the original
  // 0755.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, "Update available");
  EXPECT_EQ(dialogs[0].message,
            "Lumara 1.0.4 is available (you have 1.0.3).\n\nDownload and install it now?");
  EXPECT_EQ(dialogs[1].title, "Update ready");
  EXPECT_EQ(dialogs[1].message, "Lumara 1.0.4 was installed. Restart now to use it?");
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], program);

  const auto requests = server.requests();
  // Exactly two requests, the manifest and then the package, so no retry or extra fetch is made.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path(), "/Lumara/latest.json");
  EXPECT_EQ(requests[0].header_values("Accept"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(requests[1].path(), "/Lumara/lumara-1.0.4");
  EXPECT_EQ(requests[1].header_values("Accept"),
            std::vector<std::string>{"application/octet-stream"});
  EXPECT_EQ(requests[1].header_values("User-Agent"),
            std::vector<std::string>{"lumara-updater/1.0.3"});
}

TEST_F(UpdateOverHttp, RedirectedPackageIsFollowed) {
  // A flat manifest with url and signature at the top level and no platforms map. Its url adds
  // ".moved", and that path answers 302 to the real package, so the install succeeds only if the
  // redirect is followed.
  server.serve("/Lumara/latest.json",
               {200, "application/json",
                R"({"version":"1.0.4","url":")" + server.package_url() +
                    R"(.moved","signature":")" + key.sign(kNewProgram) + R"("})"});
  server.serve("/Lumara/lumara-1.0.4.moved",
               CannedReply(302, "text/plain", "").with_header("Location", server.package_url()));
  server.serve_package(kNewProgram);
  // The second answer is no, so the check still reports "Update ready" but no restart is
  // requested.
  const auto dialogs = check({true, false});
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].title, "Update ready");
  EXPECT_EQ(read_file(program), kNewProgram);
}

TEST_F(UpdateOverHttp, NoNewerVersionIsSilent) {
  server.serve_package(kNewProgram);
  // The same version, an older one and a pre-release of the current version are all treated as not
  // newer. Each gives no dialog, even though the package is served and correctly signed.
  for (const char* version : {"1.0.3", "1.0.2", "1.0.3-beta.1"}) {
    server.publish(version, key.sign(kNewProgram));
    EXPECT_TRUE(check({true, true}).empty()) << version;
  }
  EXPECT_FALSE(server.package_requested());
  EXPECT_EQ(read_file(program), kOldProgram);
}

TEST_F(UpdateOverHttp, NoManifestIsSilent) {
  // No update published at all: the endpoint answers 404.
  EXPECT_TRUE(check({true, true}).empty());
  // A single request shows that the 404 on the manifest ends the check without a retry or a
  // package fetch.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(UpdateOverHttp, UnreadableOrUnreachableManifestIsSilent) {
  const std::string whole = R"({"version":"1.0.4","url":")" + server.package_url() +
                            R"(","signature":")" + key.sign(kNewProgram) + R"("})";
  server.serve_package(kNewProgram);
  // The first 40 characters of the manifest cut the JSON short, so it cannot be parsed.
  server.serve("/Lumara/latest.json", {200, "application/json", whole.substr(0, 40)});
  EXPECT_TRUE(check({true, true}).empty()) << "truncated manifest";
  // The same manifest, first with the connection dropped partway through the body, then with no
  // reply at all, then with a 500 status, and finally at a refused port. Every case must stay
  // silent.
  server.serve("/Lumara/latest.json", reply(200, "application/json", whole, Drop::MidBody));
  EXPECT_TRUE(check({true, true}).empty()) << "connection lost in the manifest";
  server.serve("/Lumara/latest.json", reply(200, "application/json", whole, Drop::BeforeReply));
  EXPECT_TRUE(check({true, true}).empty()) << "no answer";
  server.serve("/Lumara/latest.json", {500, "application/json", whole});
  EXPECT_TRUE(check({true, true}).empty()) << "server error";
  EXPECT_TRUE(check({true, true}, refused_base() + "/Lumara/latest.json").empty())
      << "unreachable endpoint";
  // Checked once after all five cases: none of them reached the package.
  EXPECT_FALSE(server.package_requested());
  EXPECT_EQ(read_file(program), kOldProgram);
}

TEST_F(UpdateOverHttp, DeclinedOfferDownloadsNothing) {
  server.publish("1.0.4", key.sign(kNewProgram));
  server.serve_package(kNewProgram);
  // A single no answer; the fixture has no restart to ask about here.
  const auto dialogs = check({false});
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Update available");
  EXPECT_FALSE(server.package_requested());
  EXPECT_EQ(read_file(program), kOldProgram);
}

TEST_F(UpdateOverHttp, FailuresAfterConsentShowTheFailureDialog) {
  SigningKey other(dir.path() / "other");
  std::string tampered = kNewProgram;
  // One byte of the script is changed and its length is kept, so the fetched package differs from
  // the signed text only in its contents.
  tampered[12] = 'X';
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;  // empty: any text in backquotes
  };
  // Every case publishes 1.0.4, so the user consents before the failure happens. The key ids in
  // the expected text are formatted from each key's own parsed public key.
  const Case cases[] = {
      {"package 404",
       [&] {
         server.publish("1.0.4", key.sign(kNewProgram));
         server.serve_package("gone", 404);
       },
       "`Download request failed with status: 404 Not Found`"},
      {"connection lost in the package",
       [&] {
         server.publish("1.0.4", key.sign(kNewProgram));
         server.serve_package(kNewProgram, 200, Drop::MidBody);
       },
       ""},
      {"signed by another key",
       [&] {
         server.publish("1.0.4", other.sign(kNewProgram));
         server.serve_package(kNewProgram);
       },
       "the package was signed with key " +
           format_key_id(parse_minisign_public_key(other.public_key())->key_id) +
           ", not with the trusted key " +
           format_key_id(parse_minisign_public_key(key.public_key())->key_id)},
      {"tampered package",
       [&] {
         server.publish("1.0.4", key.sign(kNewProgram));
         server.serve_package(tampered);
       },
       "the signature does not match the package"},
  };
  // Each arrange replaces the manifest and package replies left by the case before it on the
  // shared server.
  for (const Case& c : cases) {
    c.arrange();
    const auto dialogs = check({true, true});
    ASSERT_EQ(dialogs.size(), 2u) << c.name;
    EXPECT_EQ(dialogs[1].title, "Update failed") << c.name;
    EXPECT_EQ(dialogs[1].kind, DialogKind::Error) << c.name;
    EXPECT_FALSE(dialogs[1].cancel_label) << c.name;
    const std::string prefix = "The update could not be installed:\n";
    // The failure dialog is a fixed prefix followed by the error text, which is compared on its
    // own below.
    ASSERT_TRUE(dialogs[1].message.starts_with(prefix)) << c.name;
    const std::string error = dialogs[1].message.substr(prefix.size());
    if (c.error.empty()) {
      // A dropped connection gives a transport message whose wording is not pinned down, so only a
      // non-empty text in backquotes is required.
      EXPECT_TRUE(error.size() > 2 && error.front() == '`' && error.back() == '`') << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(read_file(program), kOldProgram) << c.name;
  }
  // No failure case may reach the restart question.
  EXPECT_TRUE(restarts.empty());
}

// A manifest or package that trickles in a few bytes a second is given up once the stall limit
// passes (shortened here from a minute to a second): silently for the manifest, with a plain
// text in the failure dialog for the package.
TEST_F(UpdateOverHttp, StalledTransfersAreGivenUp) {
  // The manifest and the package get the same limits. The 100 is the bytes-per-second figure
  // quoted in the expected package error.
  const TransferLimits stall{std::chrono::seconds(5), 100, std::chrono::seconds(1)};
  const UpdateTransferLimits limits{stall, stall};
  CannedReply dripping_manifest(
      200, "application/json",
      R"({"version":"1.0.4","url":")" + server.package_url() + R"(","signature":"x"})");
  // The manifest drips in at 300 ms intervals, so the stall limit ends it before it completes.
  dripping_manifest.drip_every = std::chrono::milliseconds(300);
  server.serve("/Lumara/latest.json", dripping_manifest);
  // The stalled manifest ends the check with no dialog and without asking for the package.
  EXPECT_TRUE(check({true, true}, {}, limits).empty());
  EXPECT_FALSE(server.package_requested());

  // A valid manifest this time, so the check offers 1.0.4 and the stall happens in the package
  // after consent.
  server.publish("1.0.4", key.sign(kNewProgram));
  CannedReply dripping_package(200, "application/octet-stream", kNewProgram);
  dripping_package.drip_every = std::chrono::milliseconds(300);
  server.serve("/Lumara/lumara-1.0.4", dripping_package);
  const auto dialogs = check({true, true}, {}, limits);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].title, "Update failed");
  EXPECT_TRUE(dialogs[1].message.starts_with(
      "The update could not be installed:\n`The update server did not answer in time (Operation "
      "too slow. Less than 100 bytes/sec transferred"))
      << dialogs[1].message;
  EXPECT_EQ(read_file(program), kOldProgram);
}

CannedReply dripping(std::string body) {
  // 200 bytes a second: twice what the stall test asks for, so only a deadline ends it.
  CannedReply reply(200, "application/octet-stream", std::move(body));
  reply.drip_every = std::chrono::milliseconds(5);
  return reply;
}

CannedReply endless() {
  // An empty body with the endless flag: the reply never finishes, so only a size limit ends it.
  CannedReply reply(200, "application/octet-stream", "");
  reply.endless = true;
  return reply;
}

// The shipped figures with the package's size limit lowered from 128 MiB to 8 MiB.
UpdateTransferLimits small_package_limits() {
  // A copy of the shipped limits, so every other figure stays as shipped.
  UpdateTransferLimits limits = kUpdateTransferLimits;
  limits.package.max_body_bytes = 8 * 1024 * 1024;
  return limits;
}

// As above, with the deadlines shortened (30 s and a minute to 2 seconds).
UpdateTransferLimits short_limits() {
  UpdateTransferLimits limits = small_package_limits();
  limits.manifest.deadline = std::chrono::seconds(2);
  limits.package.deadline = std::chrono::seconds(2);
  return limits;
}

// A manifest that drips or never ends is given up (by the deadline, or by its size limit of
// 1 MiB, the shipped one) with a plain text, and the check ends without a word.
TEST_F(UpdateOverHttp, ManifestThatDripsOrNeverEndsIsGivenUpSilently) {
  struct Case {
    const char* name;
    CannedReply reply;
    std::string error;
    UpdateTransferLimits
        limits;  // an endless reply has the shipped deadline: only its size ends it
  };
  // 100000 spaces at 200 bytes a second would take 500 seconds, so the 2-second deadline ends the
  // transfer. The endless reply runs under the shipped limits and hits the 1 MiB manifest limit.
  const Case cases[] = {
      {"drip", dripping(std::string(100000, ' ')),
       "`The update server did not answer in time (no complete reply within 2 seconds)`",
       short_limits()},
      {"endless", endless(),
       "`The update server sent a reply that is too large (the reply is larger than 1 MiB)`",
       kUpdateTransferLimits},
  };
  for (const Case& c : cases) {
    server.serve("/Lumara/latest.json", c.reply);
    // query_update is called directly to read the error text, which the silent check never shows.
    // The check that follows must still show no dialog.
    const auto answer = service(server.endpoint(), c.limits).query_update();
    ASSERT_FALSE(answer.has_value()) << c.name;
    EXPECT_EQ(answer.error(), c.error) << c.name;
    EXPECT_TRUE(check({true, true}, {}, c.limits).empty()) << c.name;
  }
  EXPECT_FALSE(server.package_requested());
}

// A package that drips, declares more than the size limit or never ends: the failure dialog
// says which, and nothing is installed. A package that declares its length has one more second
// for every 32 KiB of it, so only the small dripping one runs into the two seconds.
TEST_F(UpdateOverHttp, PackageThatDripsOrIsTooLargeShowsAPlainFailure) {
  struct Case {
    const char* name;
    CannedReply reply;
    std::string error;
    UpdateTransferLimits limits;
  };
  const std::string too_large =
      "`The update server sent a reply that is too large (the reply is larger than 8 MiB)`";
  // The dripping package is 25 + 1000 = 1025 bytes, about 5 seconds at 200 bytes a second, which
  // is past the 2-second deadline. The declared one is 8 MiB plus one byte, just over the lowered
  // limit.
  const Case cases[] = {
      {"drip", dripping(kNewProgram + std::string(1000, '#')),
       "`The update server did not answer in time (no complete reply within 2 seconds)`",
       short_limits()},
      {"declared too large",
       CannedReply(200, "application/octet-stream", std::string(8 * 1024 * 1024 + 1, '#')),
       too_large, small_package_limits()},
      {"endless", endless(), too_large, small_package_limits()},
  };
  // One manifest for every case; each case only swaps the package reply.
  server.publish("1.0.4", key.sign(kNewProgram));
  for (const Case& c : cases) {
    server.serve("/Lumara/lumara-1.0.4", c.reply);
    const auto dialogs = check({true, true}, {}, c.limits);
    ASSERT_EQ(dialogs.size(), 2u) << c.name;
    EXPECT_EQ(dialogs[1].title, "Update failed") << c.name;
    EXPECT_EQ(dialogs[1].message, "The update could not be installed:\n" + c.error) << c.name;
    EXPECT_EQ(read_file(program), kOldProgram) << c.name;
  }
}

// Four update checks at a server whose manifest drips or never ends fill every worker of the
// pool; each ends on its own, and a Dorar search queued behind them is answered while the
// server still sends. The process stays small.
TEST_F(UpdateOverHttp, ChecksHeldByTheServerFreeTheirWorkers) {
  // The first pass drips the manifest, the second never ends it. short_limits keeps the shipped 1
  // MiB manifest size and sets a 2-second deadline.
  for (CannedReply reply : {dripping(std::string(100000, ' ')), endless()}) {
    server.serve("/Lumara/latest.json", reply);
    // A second loopback server answers every request with an empty search result, so the search
    // can only finish with "[]".
    LoopbackHttpServer site([](const RecordedRequest&) {
      return CannedReply(200, "application/json", R"({"ahadith":{"result":""}})");
    });
    test::OnlineApp online(site.base_url());
    // Peak memory is reset and the resident size recorded before the four checks start, so the
    // bound below covers only this pass.
    testing_support::reset_peak_memory();
    const std::size_t before = testing_support::resident_memory_bytes();

    std::vector<std::future<void>> checks;
    for (int i = 0; i < 4; ++i) {
      // The promise is held through a shared_ptr because std::promise is move-only and the task
      // lambda has to copy it.
      auto done = std::make_shared<std::promise<void>>();
      checks.push_back(done->get_future());
      // Each check must end without a dialog, since a held or oversized manifest stays silent.
      online.tasks.spawn([this, done] {
        DialogShell shell;
        run_update_check(service(server.endpoint(), short_limits()), shell);
        EXPECT_TRUE(shell.dialogs().empty());
        done->set_value();
      });
    }
    // Started after the four checks are queued, so it can be answered within 60 seconds only once
    // a check ends and frees a worker.
    const auto answered =
        online.start("dorar_search", R"({"query":"x"})")->wait(std::chrono::seconds(60));
    EXPECT_EQ(answered.ok, "[]") << answered.err.value_or("no answer");
    for (auto& check : checks) {
      EXPECT_EQ(check.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
    // The endless replies must not grow the process by 128 MiB or more.
    EXPECT_LT(testing_support::peak_memory_bytes(), before + 128 * 1024 * 1024);
  }
}

TEST_F(UpdateOverHttp, RestartRunsTheInstalledProgram) {
  const auto marker = dir.path() / "restarted";
  // The new script writes its $0 and each argument, each followed by '|', into the marker file, so
  // the test can see how it was started.
  const std::string new_program =
      "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" + marker.string() + "'\n";
  server.publish("1.0.4", key.sign(new_program));
  server.serve_package(new_program);
  // The runner answers yes to every dialog. Its arguments are single-quoted for the shell, and its
  // output is kept for the failure message.
  const std::string command = std::string(LUMARA_UPDATE_RUNNER) + " '" + server.endpoint() + "' '" +
                              key.public_key() + "' '" + program.string() + "' > '" +
                              (dir.path() / "runner.out").string() + "' 2>&1";
  // std::system returns a wait status, which is decoded with WIFEXITED and WEXITSTATUS.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The runner itself returns 3 when no restart happens, so exit 0 comes from the installed script
  // that replaced it.
  EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(dir.path() / "runner.out");
  EXPECT_EQ(read_file(program), new_program);
  // The installed file ran in place of the runner, with the runner's own arguments.
  EXPECT_EQ(read_file(marker), program.string() + "|" + server.endpoint() + "|" + key.public_key() +
                                   "|" + program.string() + "|");
}

// The program's own entry point, started as setup starts it: a task on the pool. Only outcomes
// that leave the running executable alone are taken here.
class CheckForUpdate : public ::testing::Test {
 protected:
  // Runs the program's own check_for_update on the app's task pool and waits up to 30 seconds for
  // it to signal that it is done.
  void run_as_task() {
    std::promise<void> done;
    app.tasks.spawn([a = app.app(), &done] {
      check_for_update(a);
      done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  }
  // Keeps only shell records starting with "dialog ", which drops other shell activity.
  std::vector<std::string> dialogs() {
    std::vector<std::string> seen;
    for (const auto& record : app.shell.records()) {
      if (record.starts_with("dialog ")) seen.push_back(record);
    }
    return seen;
  }

  TempDir keys;
  SigningKey key{keys.path()};
  UpdateServer server;
  test::TestApp app;
};

TEST_F(CheckForUpdate, UsesTheProgramsSettings) {
  // No endpoint or key is set here, so the service is built from the app's shipped settings, and
  // the endpoint list is the shipped one.
  auto service = program_update_service(app.context);
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ(app.context.updater.endpoints,
            std::vector<std::string>{"https://updates.orvanta.com/Lumara/latest.json"});
}

TEST_F(CheckForUpdate, OffersANewerVersionEvenWithTheWindowHidden) {
  app.context.updater.endpoints = {server.endpoint()};
  app.context.updater.pubkey = key.public_key();
  server.publish("1.0.4", key.sign(kNewProgram));
  server.serve_package(kNewProgram);
  // The main window is hidden first to start the way a "--hidden" launch does. The offer must
  // still appear, and the window must stay hidden.
  ASSERT_TRUE(app.shell.hide_window("main"));  // a "--hidden" start
  // Declining keeps the running executable untouched and the package unrequested.
  app.shell.queue_dialog_answer(false);
  run_as_task();
  EXPECT_EQ(dialogs(),
            std::vector<std::string>{"dialog Update available: Lumara 1.0.4 is available (you have "
                                     "1.0.3).\n\nDownload and install it now?"});
  EXPECT_FALSE(server.package_requested());
  EXPECT_FALSE(app.shell.window("main").visible);
}

TEST_F(CheckForUpdate, ReturnsSilentlyWhenNothingIsOffered) {
  app.context.updater.pubkey = key.public_key();
  // 1.0.3 is the current version, so the manifest offers nothing newer.
  server.publish("1.0.3", key.sign(kNewProgram));
  // The three endpoints are the published manifest, a refused port and a path that gets a 404.
  for (const std::string& endpoint : {server.endpoint(), refused_base() + "/Lumara/latest.json",
                                      server.endpoint() + ".missing"}) {
    app.context.updater.endpoints = {endpoint};
    run_as_task();
  }
  EXPECT_TRUE(dialogs().empty());
  // Two requests: the first and third endpoints reach the server, and the refused one never does.
  EXPECT_EQ(server.requests().size(), 2u);
}

}  // namespace
}  // namespace lumara
