// The update flow over the real service (manifest, versions, signature, installation) with the
// network and the dialogs played by the test.
#include "update/update_flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "support/signing_key.h"
#include "support/test_app.h"
#include "support/update_fakes.h"

namespace lumara {
namespace {

using test::DialogShell;
using test::FakeNetwork;
using test::SigningKey;
using test::TempDir;

constexpr const char* kEndpoint = "https://updates.test/Lumara/latest.json";
constexpr const char* kPackageUrl = "https://updates.test/Lumara/lumara-1.0.4";
// Both programs are runnable shell scripts with different contents, so reading the file shows
// which one is in place.
const std::string kOldProgram = "#!/bin/sh\necho old\n";
const std::string kNewProgram = "#!/bin/sh\necho new 1.0.4\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds a platforms-form manifest with a single target entry. Passing another target leaves
// linux-x86_64 without a package.
std::string manifest(const std::string& version, const std::string& signature,
                     const std::string& target = "linux-x86_64") {
  return R"({"version":")" + version + R"(","notes":"Fixes","pub_date":"2025-03-01T10:20:30Z",)" +
         R"("platforms":{")" + target + R"(":{"url":")" + kPackageUrl + R"(","signature":")" +
         signature + R"("}}})";
}

// The fixture installs kOldProgram with mode 0755. Services report version 1.0.3 for linux-x86_64
// and trust key's public key.
class UpdateFlow : public ::testing::Test {
 protected:
  UpdateFlow() {
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << kOldProgram;
    std::filesystem::permissions(program, std::filesystem::perms(0755));
  }

  // Each call makes a new service over the same network and program file. The restart callback
  // only records the path and returns an error text, so no process is ever started.
  UpdateService service(std::vector<std::string> endpoints = {kEndpoint}) {
    auto created = UpdateService::create({std::move(endpoints), key.public_key(), "1.0.3",
                                          "linux-x86_64", program, net.fetch(),
                                          [this](const std::filesystem::path& executable) {
                                            restarts.push_back(executable);
                                            return std::string("test: no restart");
                                          }});
    EXPECT_TRUE(created) << created.error();
    return std::move(*created);
  }

  // Publishes version 1.0.4 with `package` and `signature`, the package served with `status`.
  void publish(const std::string& package, const std::string& signature, long status = 200) {
    net.answer(kEndpoint, 200, manifest("1.0.4", signature));
    net.answer(kPackageUrl, status, package);
  }

  void run() {
    auto s = service();
    run_update_check(s, shell);
  }

  // True when any request went to the package url, which shows a download was attempted.
  bool downloaded() {
    for (const auto& request : net.requests()) {
      if (request.url == kPackageUrl) return true;
    }
    return false;
  }

  TempDir dir;
  SigningKey key{dir.path() / "keys"};
  std::filesystem::path program = dir.path() / "bin" / "lumara";
  FakeNetwork net;
  DialogShell shell;
  std::vector<std::filesystem::path> restarts;
};

// A version equal to or below 1.0.3 must yield no offer. That includes a leading v, build metadata
// and a pre-release of 1.0.3. query_update succeeds with an empty optional, and the full check
// shows no dialog, downloads nothing and leaves the program unchanged.
TEST_F(UpdateFlow, NothingNewerIsSilent) {
  for (const char* version :
       {"1.0.3", "v1.0.3", "1.0.3+build.9", "1.0.2", "0.9.99", "1.0.3-rc.2"}) {
    net.answer(kEndpoint, 200, manifest(version, key.sign(kNewProgram)));
    auto s = service();
    auto offered = s.query_update();
    ASSERT_TRUE(offered) << offered.error();
    EXPECT_FALSE(offered->has_value()) << version;
    run_update_check(s, shell);
  }
  EXPECT_TRUE(shell.dialogs().empty());
  EXPECT_FALSE(downloaded());
  EXPECT_EQ(read_file(program), kOldProgram);
}

// Each case replaces the endpoint's reply. query_update must fail, yet run_update_check shows no
// dialog. A 500 status with a valid body also fails, so the status is checked, not only the body.
TEST_F(UpdateFlow, FailuresBeforeTheOfferAreSilent) {
  const std::string signature = key.sign(kNewProgram);
  const std::string full = manifest("1.0.4", signature);
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"endpoint unreachable", [&] { net.fail(kEndpoint, "Couldn't connect to server"); }},
      {"endpoint answers 404", [&] { net.answer(kEndpoint, 404, "not here"); }},
      {"endpoint answers 500", [&] { net.answer(kEndpoint, 500, full); }},
      {"truncated manifest", [&] { net.answer(kEndpoint, 200, full.substr(0, full.size() / 2)); }},
      {"empty manifest", [&] { net.answer(kEndpoint, 200, ""); }},
      {"no package for this target",
       [&] { net.answer(kEndpoint, 200, manifest("1.0.4", signature, "windows-x86_64")); }},
      {"unreadable version", [&] { net.answer(kEndpoint, 200, manifest("1.0.4.1", signature)); }},
  };
  for (const Case& c : cases) {
    c.arrange();
    auto s = service();
    EXPECT_FALSE(s.query_update()) << c.name;
    run_update_check(s, shell);
    EXPECT_TRUE(shell.dialogs().empty()) << c.name;
  }
  EXPECT_FALSE(downloaded());
  EXPECT_EQ(read_file(program), kOldProgram);
}

// 1.0.3 is not newer, so exactly one request is made, to the manifest. Its User-Agent carries the
// current version.
TEST_F(UpdateFlow, ManifestIsAskedForAsJson) {
  net.answer(kEndpoint, 200, manifest("1.0.3", "x"));
  run();
  ASSERT_EQ(net.requests().size(), 1u);
  EXPECT_EQ(net.header(kEndpoint, "Accept"), "application/json");
  EXPECT_EQ(net.header(kEndpoint, "User-Agent"), "lumara-updater/1.0.3");
}

// The only queued answer declines the offer. The offer dialog names both the new and the current
// version.
TEST_F(UpdateFlow, DeclinedOfferDownloadsNothing) {
  publish(kNewProgram, key.sign(kNewProgram));
  shell.queue_dialog_answer(false);
  run();
  const auto dialogs = shell.dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Update available");
  EXPECT_EQ(dialogs[0].message,
            "Lumara 1.0.4 is available (you have 1.0.3).\n\nDownload and install it now?");
  EXPECT_EQ(dialogs[0].kind, DialogKind::Info);
  EXPECT_EQ(dialogs[0].ok_label, "Install now");
  EXPECT_EQ(dialogs[0].cancel_label, "Later");
  EXPECT_FALSE(downloaded());
  EXPECT_EQ(read_file(program), kOldProgram);
}

// Mode 0750 is set first to show that the new file takes the old file's permissions rather than a
// fixed mode. The queued answers accept the install and then decline the restart. The folder must
// hold only the program afterwards, so no temporary file is left behind.
TEST_F(UpdateFlow, AcceptedUpdateIsInstalledAndOffersARestart) {
  std::filesystem::permissions(program, std::filesystem::perms(0750));
  publish(kNewProgram, key.sign(kNewProgram));
  shell.queue_dialog_answer(true);   // Install now
  shell.queue_dialog_answer(false);  // Later
  run();
  EXPECT_EQ(read_file(program), kNewProgram);
  struct stat info {};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0750u);  // the old file's permissions, executable
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.parent_path()),
                          std::filesystem::directory_iterator()),
            1);  // nothing left beside it
  EXPECT_EQ(net.header(kPackageUrl, "Accept"), "application/octet-stream");

  const auto dialogs = shell.dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].title, "Update ready");
  EXPECT_EQ(dialogs[1].message, "Lumara 1.0.4 was installed. Restart now to use it?");
  EXPECT_EQ(dialogs[1].kind, DialogKind::Info);
  EXPECT_EQ(dialogs[1].ok_label, "Restart now");
  EXPECT_EQ(dialogs[1].cancel_label, "Later");
  EXPECT_TRUE(restarts.empty());
}

// Uses the legacy signature form. Accepting the restart calls the callback once with the program
// path, and its returned error adds no third dialog.
TEST_F(UpdateFlow, RestartStartsTheInstalledProgram) {
  publish(kNewProgram, key.sign(kNewProgram, /*legacy=*/true));
  shell.queue_dialog_answer(true);
  shell.queue_dialog_answer(true);
  run();
  EXPECT_EQ(read_file(program), kNewProgram);
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], program);
  EXPECT_EQ(shell.dialogs().size(), 2u);  // a failed restart shows nothing more
}

// Top-level manifest form with version 1.1.0. Only the install answer is queued, and the second
// dialog still appears.
TEST_F(UpdateFlow, TopLevelPackageFormIsInstalled) {
  net.answer(kEndpoint, 200,
             R"({"version":"1.1.0","url":")" + std::string(kPackageUrl) + R"(","signature":")" +
                 key.sign(kNewProgram) + R"("})");
  net.answer(kPackageUrl, 200, kNewProgram);
  shell.queue_dialog_answer(true);
  run();
  EXPECT_EQ(read_file(program), kNewProgram);
  ASSERT_EQ(shell.dialogs().size(), 2u);
  EXPECT_EQ(shell.dialogs()[0].message,
            "Lumara 1.1.0 is available (you have 1.0.3).\n\nDownload and install it now?");
}

// Each case gets a fresh shell so dialog lists do not mix, but shares one FakeNetwork, where
// publish overwrites earlier replies. Download errors appear in backquotes in the message;
// signature errors appear as they are. tampered swaps the final newline for a space.
TEST_F(UpdateFlow, FailuresAfterConsentAreReportedAndInstallNothing) {
  SigningKey other(dir.path() / "other");
  std::string tampered = kNewProgram;
  tampered.back() = ' ';
  auto other_id = format_key_id(parse_minisign_public_key(other.public_key())->key_id);
  auto our_id = format_key_id(parse_minisign_public_key(key.public_key())->key_id);
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const Case cases[] = {
      {"package answers 404", [&] { publish(kNewProgram, key.sign(kNewProgram), 404); },
       "`Download request failed with status: 404 Not Found`"},
      {"package answers 503", [&] { publish(kNewProgram, key.sign(kNewProgram), 503); },
       "`Download request failed with status: 503 Service Unavailable`"},
      {"package unreachable",
       [&] {
         publish(kNewProgram, key.sign(kNewProgram));
         // Replaces the package reply that publish just set, so the download itself fails.
         net.fail(kPackageUrl, "Connection reset by peer");
       },
       "`Connection reset by peer`"},
      {"signed by another key", [&] { publish(kNewProgram, other.sign(kNewProgram)); },
       "the package was signed with key " + other_id + ", not with the trusted key " + our_id},
      {"tampered package", [&] { publish(tampered, key.sign(kNewProgram)); },
       "the signature does not match the package"},
      {"truncated package",
       [&] { publish(kNewProgram.substr(0, 10), key.sign(kNewProgram, true)); },
       "the signature does not match the package"},
      {"undecodable signature", [&] { publish(kNewProgram, "not base64!"); },
       "the signature is not valid base64"},
  };
  for (const Case& c : cases) {
    DialogShell fresh;
    fresh.queue_dialog_answer(true);
    c.arrange();
    auto s = service();
    run_update_check(s, fresh);
    const auto dialogs = fresh.dialogs();
    ASSERT_EQ(dialogs.size(), 2u) << c.name;
    EXPECT_EQ(dialogs[1].title, "Update failed") << c.name;
    EXPECT_EQ(dialogs[1].message, "The update could not be installed:\n" + c.error) << c.name;
    EXPECT_EQ(dialogs[1].kind, DialogKind::Error) << c.name;
    // The failure dialog offers only its OK button.
    EXPECT_FALSE(dialogs[1].cancel_label) << c.name;
    EXPECT_EQ(read_file(program), kOldProgram) << c.name;
  }
  EXPECT_TRUE(restarts.empty());
}

// remove_all takes the old program with its folder. The error names the program path and the
// system's message for the missing folder.
TEST_F(UpdateFlow, InstallationFailureIsReported) {
  // The program's folder is gone, so the new file cannot be written beside it.
  publish(kNewProgram, key.sign(kNewProgram));
  std::filesystem::remove_all(program.parent_path());
  shell.queue_dialog_answer(true);
  run();
  const auto dialogs = shell.dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[1].title, "Update failed");
  EXPECT_EQ(dialogs[1].message,
            "The update could not be installed:\ncould not create the new "
            "program beside " +
                program.string() + ": No such file or directory");
}

// The mirror url uses {{target}}, {{arch}} and {{current_version}}. It is answered only at the
// expanded address built from "linux", "x86_64" and "1.0.3", and it is tried after the first
// endpoint fails.
TEST_F(UpdateFlow, LaterEndpointsAnswerWhenEarlierOnesFail) {
  const std::string second = "https://mirror.test/Lumara/{{target}}/{{arch}}/{{current_version}}";
  net.fail(kEndpoint, "Couldn't connect to server");
  net.answer("https://mirror.test/Lumara/linux/x86_64/1.0.3", 200,
             manifest("1.0.4", key.sign(kNewProgram)));
  auto s = service({kEndpoint, second});
  auto offered = s.query_update();
  ASSERT_TRUE(offered) << offered.error();
  ASSERT_TRUE(offered->has_value());
  EXPECT_EQ((*offered)->version, "1.0.4");
  EXPECT_EQ((*offered)->current_version, "1.0.3");
  EXPECT_EQ((*offered)->download_url, kPackageUrl);
}

// Each copy of a working config changes one field. create must refuse an empty endpoint list,
// base64 text that is not a key file, a current version that is not semver, a null fetch and an
// empty executable path. A null restart callback is accepted.
TEST(UpdateServiceConfig, UnusableSettingsAreRefused) {
  TempDir dir;
  SigningKey key(dir.path());
  FakeNetwork net;
  const UpdateServiceConfig good{{kEndpoint},           key.public_key(), "1.0.3", "linux-x86_64",
                                 dir.path() / "lumara", net.fetch(),      nullptr};
  EXPECT_TRUE(UpdateService::create(good));
  auto no_endpoint = good;
  no_endpoint.endpoints.clear();
  auto bad_key = good;
  bad_key.pubkey = "bm90IGEga2V5";
  auto bad_version = good;
  bad_version.current_version = "1.0";
  auto no_network = good;
  no_network.fetch = nullptr;
  auto no_file = good;
  no_file.executable.clear();
  for (const auto& config : {no_endpoint, bad_key, bad_version, no_network, no_file}) {
    EXPECT_FALSE(UpdateService::create(config));
  }
}

// Known codes get their reason phrase; 299 has none, so only the number is returned.
TEST(HttpStatusText, CodeAndReasonPhrase) {
  EXPECT_EQ(http_status_text(404), "404 Not Found");
  EXPECT_EQ(http_status_text(500), "500 Internal Server Error");
  EXPECT_EQ(http_status_text(299), "299");
}

}  // namespace
}  // namespace lumara
