// Stand-ins for the network and the dialogs of the update flow.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/headless_shell.h"
#include "update/update_service.h"

namespace lumara::test {

// Answers GET requests by address from a table; records every request.
class FakeNetwork {
 public:
  void answer(const std::string& url, long status, std::string body);
  void fail(const std::string& url, std::string error);
  UpdateFetch fetch();
  std::vector<FetchRequest> requests();
  // The value sent under `name` in the request to `url`, or "" when none was made.
  std::string header(const std::string& url, const std::string& name);

 private:
  std::mutex mutex_;
  std::map<std::string, std::expected<FetchReply, std::string>> replies_;
  std::vector<FetchRequest> requests_;
};

// The headless shell, keeping every dialog request whole (title, text, kind, buttons).
class DialogShell : public HeadlessShell {
 public:
  bool ask_dialog(const DialogRequest& request) override;
  std::vector<DialogRequest> dialogs();

 private:
  std::mutex dialogs_mutex_;
  std::vector<DialogRequest> dialogs_;
};

}  // namespace lumara::test
