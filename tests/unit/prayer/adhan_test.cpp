// reschedule_adhans and its timer threads through the dispatcher and the headless shell. Slots
// lie a few hundred milliseconds ahead, so no test waits long.
#include "commands/adhan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_app.h"

namespace lumara {
namespace {

using namespace std::chrono_literals;

// The event and notification lines the headless shell reports, as they happen.
class LineLog {
 public:
  void add(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    added_.notify_all();
  }
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    added_.wait_for(lock, limit, [&] { return lines_.size() >= count; });
    return lines_;
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
};

std::string notification_line(const std::string& label) {
  nlohmann::ordered_json line;
  line["notification"] = {{"title", "Lumara \xC2\xB7 Adh\xC4\x81n"},
                          {"body", adhan_notification_body(label)}};
  return line.dump();
}

std::string event_line(const std::string& label) {
  return R"({"event":"adhan-fire","payload":)" + nlohmann::json(label).dump() + "}";
}

std::size_t thread_count() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++n;
  }
  return n;
}

class Adhan : public ::testing::Test {
 protected:
  // Timer threads keep pointers into the application, which in the program lives as long as the
  // process; so does this one.
  static test::TestApp& host() {
    static auto* app = new test::TestApp();
    return *app;
  }
  void SetUp() override {
    threads_at_start_ = thread_count();
    log_ = std::make_shared<LineLog>();
    host().shell.set_line_sink([log = log_](const std::string& line) { log->add(line); });
  }
  void TearDown() override {
    host().call("reschedule_adhans", R"({"slots":[]})");  // retire whatever is left
    host().shell.set_line_sink(nullptr);
    // Retired timers end promptly; wait for them so that the next test counts from a clean slate.
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (thread_count() > threads_at_start_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(2ms);
    }
  }
  std::uint64_t generation() { return host().states->adhan_gen.value.load(); }
  test::CallResult reschedule(const nlohmann::json& slots) {
    nlohmann::json args = nlohmann::json::object();
    args["slots"] = slots;
    return host().call("reschedule_adhans", args.dump());
  }
  test::CallResult reschedule(std::initializer_list<nlohmann::json> slots) {
    return reschedule(nlohmann::json::array_t(slots));
  }
  static nlohmann::json slot(std::int64_t in_ms, const std::string& label) {
    return {{"at_ms", now_epoch_ms() + in_ms}, {"label", label}};
  }
  std::shared_ptr<LineLog> log_;
  std::size_t threads_at_start_ = 0;
};

TEST_F(Adhan, FiresNotificationThenEventAtItsTime) {
  const auto before = generation();
  const auto started = std::chrono::steady_clock::now();
  auto result = reschedule({slot(250, "Isha")});
  EXPECT_EQ(result.outcome.ok, "null");
  EXPECT_EQ(generation(), before + 1);
  auto lines = log_->wait_for(2, 3s);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], notification_line("Isha"));
  EXPECT_EQ(lines[1], event_line("Isha"));
  EXPECT_EQ(lines[1], R"({"event":"adhan-fire","payload":"Isha"})");
  EXPECT_GE(elapsed, 240ms);  // not before its time (the clock's millisecond may round)
}

TEST_F(Adhan, NotificationText) {
  EXPECT_EQ(kAdhanTitle, "Lumara \xC2\xB7 Adh\xC4\x81n");
  const std::string takbir =
      "\xD8\xA7\xD9\x84\xD9\x84\xD9\x91\xD9\xB0\xD9\x87\xD9\x8F "
      "\xD8\xA3\xD9\x8E\xD9\x83\xD9\x92\xD8\xA8\xD9\x8E\xD8\xB1";
  EXPECT_EQ(adhan_notification_body("Fajr"), "It is time for Fajr \xE2\x80\x94 " + takbir);
  EXPECT_EQ(adhan_notification_body(""), "It is time for  \xE2\x80\x94 " + takbir);
  EXPECT_EQ(adhan_notification_body("\"Asr\" <b>"),
            "It is time for \"Asr\" <b> \xE2\x80\x94 " + takbir);
}

TEST_F(Adhan, OnlyTheNewestScheduleFires) {
  // The same slots twice: only the second call's threads alert.
  const auto first = slot(200, "Maghrib");
  ASSERT_EQ(reschedule({first, slot(300, "Isha")}).outcome.ok, "null");
  ASSERT_EQ(reschedule({first, slot(300, "Isha")}).outcome.ok, "null");
  auto lines = log_->wait_for(4, 3s);
  std::this_thread::sleep_for(150ms);  // nothing more arrives
  lines = log_->lines();
  ASSERT_EQ(lines.size(), 4u);
  // Each slot alerts once, its notification before its event. The two slots' threads are 100 ms
  // apart, which a busy machine may not keep, so their order between them is not asserted.
  for (const char* label : {"Maghrib", "Isha"}) {
    std::vector<std::string> own;
    for (const auto& line : lines) {
      if (line == notification_line(label) || line == event_line(label)) own.push_back(line);
    }
    EXPECT_EQ(own, (std::vector<std::string>{notification_line(label), event_line(label)}))
        << label;
  }
}

TEST_F(Adhan, EmptyScheduleCancelsEverythingPending) {
  ASSERT_EQ(reschedule({slot(200, "Dhuhr"), slot(250, "Asr")}).outcome.ok, "null");
  const auto before = generation();
  EXPECT_EQ(reschedule(nlohmann::json::array_t{}).outcome.ok, "null");
  EXPECT_EQ(generation(), before + 1);
  std::this_thread::sleep_for(450ms);
  EXPECT_TRUE(log_->lines().empty());
}

TEST_F(Adhan, SlotsThatHaveComeStartNothing) {
  const std::int64_t now = now_epoch_ms();
  ASSERT_EQ(reschedule({{{"at_ms", now}, {"label", "Now"}},
                        {{"at_ms", now - 60000}, {"label", "Past"}},
                        {{"at_ms", 0}, {"label", "Epoch"}},
                        slot(150, "Soon")})
                .outcome.ok,
            "null");
  log_->wait_for(2, 3s);
  std::this_thread::sleep_for(100ms);
  const auto lines = log_->lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], event_line("Soon"));
}

TEST_F(Adhan, DuplicateSlotsAlertTwice) {
  const auto both = slot(150, "Fajr");
  ASSERT_EQ(reschedule({both, both}).outcome.ok, "null");
  const auto lines = log_->wait_for(4, 3s);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), event_line("Fajr")), 2);
}

TEST_F(Adhan, RetiredTimersEndWithoutWaitingForTheirTime) {
  const std::size_t before = thread_count();
  nlohmann::json far = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) far.push_back(slot(3'600'000 + i, "Later"));
  ASSERT_EQ(reschedule(far).outcome.ok, "null");
  EXPECT_EQ(thread_count(), before + 20);
  ASSERT_EQ(reschedule(nlohmann::json::array_t{}).outcome.ok, "null");
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (thread_count() > before && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(thread_count(), before);
  EXPECT_TRUE(log_->lines().empty());
}

TEST_F(Adhan, ExtremeTimesNeverFireEarly) {
  const std::size_t before = thread_count();
  // The latest representable moment waits (centuries); the earliest one wraps around to a very
  // long delay as well. Neither may fire now.
  ASSERT_EQ(reschedule({{{"at_ms", INT64_MAX}, {"label", "Far"}},
                        {{"at_ms", INT64_MIN}, {"label", "Wrapped"}}})
                .outcome.ok,
            "null");
  EXPECT_EQ(thread_count(), before + 2);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(log_->lines().empty());
}

TEST_F(Adhan, AcceptedSlotForms) {
  const std::int64_t at = now_epoch_ms() + 200;
  const std::string forms[] = {
      R"({"at_ms":)" + std::to_string(at) + R"(,"label":"A"})",
      R"({"label":"B","at_ms":)" + std::to_string(at) + R"(,"extra":[1,2,{"x":null}]})",
      "[" + std::to_string(at) + R"(,"C"])",
  };
  ASSERT_EQ(host()
                .call("reschedule_adhans",
                      R"({"slots":[)" + forms[0] + "," + forms[1] + "," + forms[2] + "]}")
                .outcome.ok,
            "null");
  auto lines = log_->wait_for(6, 3s);
  ASSERT_EQ(lines.size(), 6u);
  for (const char* label : {"A", "B", "C"}) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), event_line(label)), 1) << label;
  }
}

TEST_F(Adhan, RejectedSlotsLeaveTheScheduleAlone) {
  const std::string prefix = "invalid args `slots` for command `reschedule_adhans`: ";
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {R"({})", "command reschedule_adhans missing required key slots"},
      {R"({"slots":null})", "invalid type: null, expected a sequence"},
      {R"({"slots":{"at_ms":1,"label":"x"}})", "invalid type: map, expected a sequence"},
      {R"({"slots":"Fajr"})", "invalid type: string \"Fajr\", expected a sequence"},
      {R"({"slots":[5]})", "invalid type: integer `5`, expected struct AdhanSlot"},
      {R"({"slots":[null]})", "invalid type: null, expected struct AdhanSlot"},
      {R"({"slots":[true]})", "invalid type: boolean `true`, expected struct AdhanSlot"},
      {R"({"slots":["x"]})", "invalid type: string \"x\", expected struct AdhanSlot"},
      {R"({"slots":[{"label":"Fajr"}]})", "missing field `at_ms`"},
      {R"({"slots":[{}]})", "missing field `at_ms`"},
      {R"({"slots":[{"at_ms":1}]})", "missing field `label`"},
      {R"({"slots":[{"at_ms":1.0,"label":"x"}]})",
       "invalid type: floating point `1.0`, expected i64"},
      {R"({"slots":[{"at_ms":1e3,"label":"x"}]})",
       "invalid type: floating point `1000.0`, expected i64"},
      {R"({"slots":[{"at_ms":"1","label":"x"}]})", "invalid type: string \"1\", expected i64"},
      {R"({"slots":[{"at_ms":9223372036854775808,"label":"x"}]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"slots":[{"at_ms":1,"label":7}]})", "invalid type: integer `7`, expected a string"},
      {R"({"slots":[{"at_ms":1,"label":null}]})", "invalid type: null, expected a string"},
      // Keys are read in sorted order: at_ms is judged before label.
      {R"({"slots":[{"label":7,"at_ms":"x"}]})", "invalid type: string \"x\", expected i64"},
      {R"({"slots":[{"label":7}]})", "invalid type: integer `7`, expected a string"},
      {R"({"slots":[[]]})", "invalid length 0, expected struct AdhanSlot with 2 elements"},
      {R"({"slots":[[1]]})", "invalid length 1, expected struct AdhanSlot with 2 elements"},
      {R"({"slots":[[1,"a",3]]})", "invalid length 3, expected fewer elements in array"},
      {R"({"slots":[["Fajr",1]]})", "invalid type: string \"Fajr\", expected i64"},
      {R"({"slots":[[1,2]]})", "invalid type: integer `2`, expected a string"},
      {R"({"slots":[["a"]]})", "invalid type: string \"a\", expected i64"},
      // The first element that fails rejects the call.
      {R"({"slots":[[1,"ok"],{"at_ms":2},[3]]})", "missing field `label`"},
  };
  // A pending alert that must survive every rejected call.
  ASSERT_EQ(reschedule({slot(400, "Kept")}).outcome.ok, "null");
  const auto generation_before = generation();
  for (const auto& c : cases) {
    auto result = host().call("reschedule_adhans", c.args);
    EXPECT_FALSE(result.outcome.ok) << c.args;
    EXPECT_EQ(result.outcome.err, prefix + c.reason) << c.args;
  }
  EXPECT_EQ(generation(), generation_before);
  const auto lines = log_->wait_for(2, 3s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], event_line("Kept"));
}

TEST_F(Adhan, ReaderAcceptsTheWholeSignedRange) {
  for (const char* text : {"[-9223372036854775808,\"x\"]", "[9223372036854775807,\"x\"]",
                           "{\"at_ms\":-1,\"label\":\"\"}"}) {
    auto read = read_adhan_slot(nlohmann::json::parse(text));
    EXPECT_TRUE(read.has_value()) << text;
  }
  auto slot = read_adhan_slot(nlohmann::json::parse(R"([-5,"Isha"])"));
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(slot->at_ms, -5);
  EXPECT_EQ(slot->label, "Isha");
}

}  // namespace
}  // namespace lumara
