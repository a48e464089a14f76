// The asynchronous task runtime: a small fixed pool of worker threads running queued work.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumara {

class TaskPool {
 public:
  explicit TaskPool(unsigned workers = 4);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;
  // Finishes the queued work, then joins the workers.
  ~TaskPool();

  // Queues `task`; its handle is not kept (fire and forget).
  void spawn(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lumara
