#include "commands/adhan_timers.h"

#include <algorithm>
#include <system_error>

namespace lumara {

namespace {

class SystemWallClock final : public WallClock {
 public:
  std::int64_t now_ms() override {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
  }
  // An absolute wait on the real-time clock: it ends when the clock reaches the deadline, also
  // when the clock was set forward or the machine slept meanwhile (a monotonic wait would not).
  void wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                  std::int64_t deadline_ms) override {
    wake.wait_until(lock,
                    std::chrono::system_clock::time_point(std::chrono::milliseconds(deadline_ms)));
  }
};

}  // namespace

WallClock& system_wall_clock() {
  static SystemWallClock clock;
  return clock;
}

AdhanTimers::~AdhanTimers() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::expected<void, std::string> AdhanTimers::replace(std::atomic<std::uint64_t>& generation,
                                                      const std::vector<AdhanSlot>& slots,
                                                      Fire fire) {
  std::lock_guard lock(mutex_);
  // From here every older adhan is retired, also one that the thread is about to give.
  const std::uint64_t current = generation.fetch_add(1, std::memory_order_seq_cst) + 1;
  const std::int64_t now = clock_->now_ms();
  pending_.clear();
  for (const AdhanSlot& slot : slots) {
    if (slot.at_ms <= now) continue;  // its time has come or passed: never fires late
    pending_.push_back(Entry{slot, current});
  }
  // Same times keep the page's order: two equal slots alert twice, in turn.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Entry& a, const Entry& b) { return a.slot.at_ms < b.slot.at_ms; });
  fire_ = std::move(fire);
  generation_ = &generation;
  if (running_) {
    wake_.notify_all();
    return {};
  }
  if (pending_.empty()) return {};
  if (thread_.joinable()) thread_.join();  // ended on finding nothing pending
  try {
    thread_ = std::thread(&AdhanTimers::run, this);
  } catch (const std::system_error&) {
    return std::unexpected(std::string("failed to spawn thread"));
  }
  running_ = true;
  return {};
}

void AdhanTimers::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && !pending_.empty()) {
    const std::int64_t now = clock_->now_ms();
    const auto later = std::find_if(pending_.begin(), pending_.end(),
                                    [now](const Entry& e) { return e.slot.at_ms > now; });
    if (later == pending_.begin()) {
      // Wait for the next time, reading the clock again at least once a minute.
      const std::int64_t check = now + static_cast<std::int64_t>(kAdhanClockCheck.count());
      clock_->wait_until(lock, wake_, std::min(pending_.front().slot.at_ms, check));
      continue;
    }
    std::vector<Entry> due(std::make_move_iterator(pending_.begin()),
                           std::make_move_iterator(later));
    pending_.erase(pending_.begin(), later);
    const Fire fire = fire_;
    const std::atomic<std::uint64_t>* generation = generation_;
    lock.unlock();
    for (const Entry& entry : due) {
      // Slots are in the future when scheduled, so at_ms > 0 and the difference cannot overflow.
      if (now - entry.slot.at_ms > static_cast<std::int64_t>(kAdhanLateLimit.count())) continue;
      // Checked once, just before the alert: a schedule that arrives during the alert does not
      // stop it.
      if (generation->load() != entry.generation) continue;
      fire(entry.slot.label);
    }
    lock.lock();
  }
  running_ = false;
}

}  // namespace lumara
