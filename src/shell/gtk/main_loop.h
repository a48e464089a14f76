// Handing work to the GTK event-loop thread from any thread.
#pragma once

#include <functional>
#include <future>
#include <type_traits>

namespace lumara::gtk {

// Records the calling thread as the event loop's; called once, first thing in the program.
void mark_main_thread();
bool on_main_thread();

// Queues `work` to run on the event loop (never runs it inline).
void post_to_main_loop(std::function<void()> work);

// Runs `work` on the event loop and waits for its result; inline when already there.
template <class Work>
auto call_on_main(Work&& work) -> std::invoke_result_t<Work> {
  using Result = std::invoke_result_t<Work>;
  if (on_main_thread()) return work();
  std::packaged_task<Result()> task(std::forward<Work>(work));
  auto result = task.get_future();
  post_to_main_loop([&task] { task(); });
  return result.get();
}

}  // namespace lumara::gtk
