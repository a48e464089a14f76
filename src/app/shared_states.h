// The five application-wide states that command bodies and timer threads share.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/sqlite.h"
#include "commands/adhan_timers.h"
#include "net/task_pool.h"

namespace lumara {

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// How a holder whose connection could not be opened tries again: on a command, once
// `next_attempt` has passed, so at most once per `interval` however many commands arrive.
struct Reopen {
  std::function<std::expected<SqliteDb, std::string>()> open;
  std::chrono::steady_clock::duration interval{};
  std::chrono::steady_clock::time_point next_attempt{};
  std::string last_error;  // the reason last written to the log
};

// A lock around a connection that may be absent. A body that fails unexpectedly (throws) while
// holding the lock poisons it for the rest of the run.
struct DbHolder {
  explicit DbHolder(SqliteDb connection = {}) : conn(std::move(connection)) {}
  DbHolder(const DbHolder&) = delete;
  DbHolder& operator=(const DbHolder&) = delete;

  std::mutex mutex;
  bool poisoned = false;  // guarded by mutex
  SqliteDb conn;          // set at setup, or by a later reopen; never replaced once set
  // Only for "searches.db": the page's settings and readings must not be lost for a whole run
  // because another process held the file at start-up. None once open. Guarded by mutex.
  std::optional<Reopen> reopen;
};

// Called with the holder's lock held and no connection: opens it when `reopen` allows it now.
void try_reopen(DbHolder& holder);

// Three distinct types of the same shape: commands are handed their own holder by type.
struct QuranDb : DbHolder {
  using DbHolder::DbHolder;
};
struct HadithDb : DbHolder {
  using DbHolder::DbHolder;
};
struct SearchDb : DbHolder {
  using DbHolder::DbHolder;
  // The store commands run here, one at a time in the order they arrive, so that a file lock held
  // by another process (up to the busy time-out) never holds up the window's event loop, and a
  // write is read back by the commands sent after it.
  TaskPool queue{1};
};

// Generation of the adhan schedule; each reschedule advances it (inside `timers`), which retires
// every adhan of an older schedule still waiting.
struct AdhanGen {
  std::atomic<std::uint64_t> value{0};
  AdhanTimers timers;  // the current schedule's pending adhans and the one thread that waits
};

// Whether closing the window hides it to the tray instead of ending the program.
struct CloseToTray {
  std::atomic<bool> value{true};
};

struct SharedStates {
  QuranDb quran;
  AdhanGen adhan_gen;
  HadithDb hadith;
  SearchDb search;
  CloseToTray close_to_tray;
};

// The frame every database command runs in: take the lock, refuse a poisoned lock, refuse an
// absent connection with `unavailable`, then run `body` with the connection. An exception that
// escapes `body` poisons the lock and travels on to the dispatcher.
template <class Body>
auto with_db(DbHolder& holder, std::string_view unavailable, Body&& body)
    -> decltype(body(static_cast<sqlite3*>(nullptr))) {
  std::lock_guard<std::mutex> lock(holder.mutex);
  if (holder.poisoned) return std::unexpected(std::string(kPoisonedLock));
  if (!holder.conn && holder.reopen) try_reopen(holder);
  if (!holder.conn) return std::unexpected(std::string(unavailable));
  try {
    return body(holder.conn.get());
  } catch (...) {
    holder.poisoned = true;
    throw;
  }
}

}  // namespace lumara
