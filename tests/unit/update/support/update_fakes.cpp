/*
 * Records every network request and every dialog under a mutex, so the records can be read while
 * calls are still being made. FakeNetwork answers from a table keyed by exact url, filled by
 * answer or fail. The callable returned by fetch captures this, so the FakeNetwork must outlive
 * any service that uses it.
 */
#include "support/update_fakes.h"

namespace lumara::test {

void FakeNetwork::answer(const std::string& url, long status, std::string body) {
  std::lock_guard lock(mutex_);
  // A later answer or fail for the same url replaces the earlier reply.
  replies_.insert_or_assign(url, FetchReply{status, std::move(body)});
}

void FakeNetwork::fail(const std::string& url, std::string error) {
  std::lock_guard lock(mutex_);
  replies_.insert_or_assign(url, std::unexpected(std::move(error)));
}

UpdateFetch FakeNetwork::fetch() {
  return [this](const FetchRequest& request) -> std::expected<FetchReply, std::string> {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const auto it = replies_.find(request.url);
    // The request is recorded before the lookup, so a url that was never set up still shows in
    // requests() and fails as an unresolved host.
    if (it == replies_.end()) return std::unexpected(std::string("Could not resolve host"));
    return it->second;
  };
}

std::vector<FetchRequest> FakeNetwork::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::string FakeNetwork::header(const std::string& url, const std::string& name) {
  std::lock_guard lock(mutex_);
  // The first matching request and its first header with that name win.
  for (const auto& request : requests_) {
    if (request.url != url) continue;
    for (const auto& [key, value] : request.headers) {
      if (key == name) return value;
    }
  }
  return "";
}

bool DialogShell::ask_dialog(const DialogRequest& request) {
  {
    std::lock_guard lock(dialogs_mutex_);
    dialogs_.push_back(request);
  }
  // The request is recorded before delegating, so it is kept even though the answer comes from the
  // base shell.
  return HeadlessShell::ask_dialog(request);
}

std::vector<DialogRequest> DialogShell::dialogs() {
  std::lock_guard lock(dialogs_mutex_);
  return dialogs_;
}

}  // namespace lumara::test
