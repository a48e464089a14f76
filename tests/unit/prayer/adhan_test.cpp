// reschedule_adhans and its timer through the dispatcher and the headless shell. Slots lie a few
// hundred milliseconds ahead, or the test moves a clock of its own, so no test waits long.
#include "commands/adhan.h"

#include <gtest/gtest.h>

#include <atomic>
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
    host();  // the application's own threads are there before the count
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
  EXPECT_EQ(thread_count(), before + 1);  // one timer for the whole schedule
  ASSERT_EQ(reschedule(nlohmann::json::array_t{}).outcome.ok, "null");
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (thread_count() > before && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(thread_count(), before);
  EXPECT_TRUE(log_->lines().empty());
}

TEST_F(Adhan, AnyNumberOfSchedulesKeepsOneTimerThread) {
  const std::size_t before = thread_count();
  nlohmann::json full = nlohmann::json::array();
  for (std::size_t i = 0; i < kMaxAdhanSlots; ++i) {
    full.push_back(slot(3'600'000 + static_cast<std::int64_t>(i) * 1000, "Later"));
  }
  ASSERT_EQ(reschedule(full).outcome.ok, "null");
  EXPECT_LE(thread_count(), before + 1);
  // The page reschedules at every render: retired schedules must not pile up.
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(reschedule({slot(3'600'000, "Fajr"), slot(7'200'000, "Dhuhr")}).outcome.ok, "null");
  }
  EXPECT_LE(thread_count(), before + 1);
  EXPECT_TRUE(log_->lines().empty());
}

TEST_F(Adhan, TooManySlotsAreRefusedAndTheScheduleStays) {
  std::vector<nlohmann::json> lists;
  for (std::size_t count : {kMaxAdhanSlots + 1, std::size_t{20'000}}) {
    nlohmann::json many = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i) many.push_back(slot(3'600'000, "Many"));
    lists.push_back(std::move(many));
  }
  ASSERT_EQ(reschedule({slot(1500, "Kept")}).outcome.ok, "null");
  const auto generation_before = generation();
  const std::size_t threads_before = thread_count();
  for (const auto& many : lists) {
    const auto result = reschedule(many);
    EXPECT_FALSE(result.outcome.ok);
    EXPECT_EQ(result.outcome.err,
              "invalid args `slots` for command `reschedule_adhans`: invalid length " +
                  std::to_string(many.size()) + ", expected at most 1000 adhan slots");
  }
  EXPECT_EQ(generation(), generation_before);
  EXPECT_LE(thread_count(), threads_before);  // nothing started (the timer may have fired)
  const auto lines = log_->wait_for(2, 5s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], event_line("Kept"));
}

TEST_F(Adhan, ExtremeTimesNeverFireEarly) {
  // The latest representable moment waits (centuries); the earliest one has long passed.
  // Neither may fire now.
  ASSERT_EQ(reschedule({{{"at_ms", INT64_MAX}, {"label", "Far"}},
                        {{"at_ms", INT64_MIN}, {"label", "Wrapped"}}})
                .outcome.ok,
            "null");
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

// A wall clock that only the test moves. Its waits last a millisecond, so the timer notices a
// move at once; it keeps the deadline of the last wait and counts the waits.
class ManualClock : public WallClock {
 public:
  explicit ManualClock(std::int64_t start) : now_(start) {}
  std::int64_t now_ms() override { return now_.load(); }
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                  std::int64_t deadline_ms) override {
    last_deadline_.store(deadline_ms);
    waits_.fetch_add(1);
    wake.wait_for(lock, 1ms);
  }
  void set(std::int64_t ms) { now_.store(ms); }
  // Returns once the timer has read the clock since this call and gone back to waiting (it
  // waits as long as something is pending).
  void await_reading() {
    const auto start = waits_.load();
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (waits_.load() < start + 2 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(waits_.load(), start + 2) << "the timer did not read the clock";
  }
  std::int64_t last_deadline() const { return last_deadline_.load(); }

 private:
  std::atomic<std::int64_t> now_;
  std::atomic<std::int64_t> last_deadline_{0};
  std::atomic<std::uint64_t> waits_{0};
};

class AdhanOnWallClock : public ::testing::Test {
 protected:
  static constexpr std::int64_t kStart = 1'800'000'000'000;  // a moment in 2027
  static constexpr std::int64_t kMinute = 60'000;

  void SetUp() override {
    app_.states->adhan_gen.timers.use_clock(clock_);
    app_.shell.set_line_sink([log = log_](const std::string& line) { log->add(line); });
  }
  void TearDown() override { app_.shell.set_line_sink(nullptr); }
  void schedule(std::initializer_list<std::pair<std::int64_t, const char*>> slots) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [at, label] : slots) list.push_back({{"at_ms", at}, {"label", label}});
    ASSERT_EQ(app_.call("reschedule_adhans", nlohmann::json{{"slots", list}}.dump()).outcome.ok,
              "null");
  }
  // Nothing more arrives for a while (the timer reacts to a move within a millisecond or two).
  std::vector<std::string> settled_lines() {
    std::this_thread::sleep_for(150ms);
    return log_->lines();
  }

  // Declared before the application, whose timer thread reads it until it is stopped.
  ManualClock clock_{kStart};
  std::shared_ptr<LineLog> log_ = std::make_shared<LineLog>();
  test::TestApp app_;
};

TEST_F(AdhanOnWallClock, FiresWhenTheWallClockReachesItsTime) {
  schedule({{kStart + 60 * kMinute, "Dhuhr"}});
  clock_.await_reading();
  // The timer reads the clock again within a minute, however far the adhan lies ahead.
  EXPECT_EQ(clock_.last_deadline(), kStart + kMinute);
  // The clock set back an hour (NTP), then forward to a millisecond short: still waiting.
  clock_.set(kStart - 60 * kMinute);
  clock_.await_reading();
  clock_.set(kStart + 60 * kMinute - 1);
  clock_.await_reading();
  EXPECT_EQ(clock_.last_deadline(), kStart + 60 * kMinute);
  EXPECT_TRUE(log_->lines().empty());
  clock_.set(kStart + 60 * kMinute);
  const auto lines = log_->wait_for(2, 3s);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], notification_line("Dhuhr"));
  EXPECT_EQ(lines[1], event_line("Dhuhr"));
  EXPECT_EQ(settled_lines().size(), 2u);  // once
}

TEST_F(AdhanOnWallClock, AfterASleepOnlyAlertsThatAreNotTooLateAreGiven) {
  schedule({{kStart + 10 * kMinute, "Fajr"},
            {kStart + 20 * kMinute, "Dhuhr"},
            {kStart + 60 * kMinute, "Asr"},
            {kStart + 90 * kMinute, "Maghrib"}});
  // Woken 4 minutes after Dhuhr: Fajr (14 minutes late) is dropped, Dhuhr is given at once.
  clock_.set(kStart + 24 * kMinute);
  EXPECT_EQ(log_->wait_for(2, 3s),
            (std::vector<std::string>{notification_line("Dhuhr"), event_line("Dhuhr")}));
  // Woken a millisecond beyond the limit after Asr: dropped.
  clock_.set(kStart + 60 * kMinute + kAdhanLateLimit.count() + 1);
  clock_.await_reading();
  clock_.set(kStart + 90 * kMinute);
  log_->wait_for(4, 3s);
  EXPECT_EQ(settled_lines(),
            (std::vector<std::string>{notification_line("Dhuhr"), event_line("Dhuhr"),
                                      notification_line("Maghrib"), event_line("Maghrib")}));
}

TEST_F(AdhanOnWallClock, ALateAlertAtTheLimitIsStillGiven) {
  schedule({{kStart + kMinute, "Isha"}});
  clock_.set(kStart + kMinute + kAdhanLateLimit.count());
  EXPECT_EQ(log_->wait_for(2, 3s),
            (std::vector<std::string>{notification_line("Isha"), event_line("Isha")}));
}

}  // namespace
}  // namespace lumara
