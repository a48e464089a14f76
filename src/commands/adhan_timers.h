// The adhan alarm's timer: one thread waits for every pending adhan of the current schedule on
// the wall clock, so that a schedule of any size costs one thread, a suspended machine and a
// clock set right are honoured, and an alert that would come long after its time is dropped.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumara {

// The clock the timer reads and waits on. The program uses the system's wall clock; tests put
// in one they move by hand.
class WallClock {
 public:
  virtual ~WallClock() = default;
  // Milliseconds since 1970-01-01 UTC; 0 when the clock is set before then.
  virtual std::int64_t now_ms() = 0;
  // Waits on `wake` (with `lock` held) until it is notified or the clock reaches `deadline_ms`.
  // It may return early; the caller reads the clock again.
  virtual void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                          std::int64_t deadline_ms) = 0;
};

// The system's wall clock (shared, lives as long as the process).
WallClock& system_wall_clock();

// How late an alert may still be given: past this (a machine woken long after the time, a clock
// moved forward) it is dropped; the page's own tick sounds the adhan on waking.
inline constexpr std::chrono::milliseconds kAdhanLateLimit = std::chrono::minutes(5);
// The timer reads the clock at least this often, whatever the clock does while it sleeps.
inline constexpr std::chrono::milliseconds kAdhanClockCheck = std::chrono::minutes(1);

// One scheduled adhan. Declared in this order: the array form of a slot is [at_ms, label].
struct AdhanSlot {
  std::int64_t at_ms = 0;  // epoch milliseconds
  std::string label;       // the prayer's name
};

class AdhanTimers {
 public:
  // Gives the alert for a label; called on the timer thread, never with the timer's lock held.
  using Fire = std::function<void(const std::string& label)>;

  AdhanTimers() = default;
  ~AdhanTimers();  // stops the timer thread and waits for it
  AdhanTimers(const AdhanTimers&) = delete;
  AdhanTimers& operator=(const AdhanTimers&) = delete;

  // Advances `generation` by one and puts the slots still in the future in place of every adhan
  // still waiting, which thereby never fires; a slot whose time has come or passed is dropped.
  // Fails only when the system refuses the timer thread; the generation has advanced all the
  // same and the next call tries again.
  std::expected<void, std::string> replace(std::atomic<std::uint64_t>& generation,
                                           const std::vector<AdhanSlot>& slots, Fire fire);

  // Tests only, before the first replace.
  void use_clock(WallClock& clock) { clock_ = &clock; }

 private:
  struct Entry {
    AdhanSlot slot;
    std::uint64_t generation = 0;
  };
  void run();

  WallClock* clock_ = &system_wall_clock();
  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_:
  std::vector<Entry> pending_;  // ordered by time
  Fire fire_;
  const std::atomic<std::uint64_t>* generation_ = nullptr;
  bool running_ = false;  // the thread is waiting or firing; it ends when nothing is pending
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace lumara
