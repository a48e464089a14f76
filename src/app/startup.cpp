/*
 * Carries out the display-free start-up steps. It sets the web view's browser arguments in the
 * environment, builds the application context on a dedicated thread with a large stack and waits
 * for it, and runs the setup hook. The setup hook opens the shared states, builds the tray,
 * honours "--hidden" and starts the update check as a background task.
 */
#include "app/startup.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "commands/desktop.h"
#include "net/task_pool.h"

namespace lumara {

static_assert(kBrowserArguments.size() == 111);
static_assert(kConfigThreadName.size() == 32);

std::expected<void, std::string> set_browser_arguments() {
  // The values are copied into strings because setenv needs null-terminated text.
  const std::string name(kBrowserArgumentsVariable);
  const std::string value(kBrowserArguments);
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    return std::unexpected("failed to set environment variable `" + name + "` to `" + value +
                           "`: " + std::strerror(errno));
  }
  return {};
}

namespace {

// Lives on the caller's stack and is shared with the thread; this is valid only because the caller
// joins before returning.
struct ConfigJob {
  const std::function<AppContext()>* build;
  std::optional<AppContext> context;
};

void* run_config_job(void* raw) {
  auto* job = static_cast<ConfigJob*>(raw);
  // The system keeps 15 bytes of a thread's name.
  std::string os_name(kConfigThreadName.substr(0, 15));
  pthread_setname_np(pthread_self(), os_name.c_str());
  try {
    // Any exception is caught here so it cannot leave the thread; an empty context is how the
    // caller learns that the build failed.
    job->context = (*job->build)();
  } catch (...) {
    job->context.reset();
  }
  return nullptr;
}

}  // namespace

std::expected<AppContext, std::string> build_context_on_config_thread(
    const std::function<AppContext()>& build) {
  ConfigJob job{&build, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kConfigThreadStack);
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, run_config_job, &job);
  pthread_attr_destroy(&attr);
  // pthread functions return their error code directly rather than setting errno, so rc is what
  // gets described.
  if (rc != 0) {
    return std::unexpected(std::string("unable to create thread with 8MiB stack: ") +
                           std::strerror(rc));
  }
  pthread_join(thread, nullptr);
  if (!job.context) return std::unexpected(std::string(kConfigPanicked));
  return std::move(*job.context);
}

bool has_hidden_argument(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (arg == kHiddenArgument) return true;
  }
  return false;
}

TraySettings main_tray_settings(const App& app) {
  TraySettings settings;
  settings.id = kTrayId;
  settings.tooltip = kTrayTooltip;
  settings.menu = {{"show", "Show Lumara"}, {"stop", "Stop adhan"}, {"quit", "Quit Lumara"}};
  settings.menu_on_left_click = false;
  settings.on_icon_event = [app](const TrayIconEvent& event) {
    handle_tray_icon_event(app, event);
  };
  settings.on_menu_event = [app](std::string_view id) { handle_tray_menu_event(app, id); };
  return settings;
}

std::expected<void, std::string> setup(App& app, std::unique_ptr<SharedStates>& states,
                                       const StatePaths& paths, std::span<const std::string> args,
                                       const std::function<void(App)>& update_check) {
  // The caller's unique_ptr owns the states, and app.states stays valid only while that pointer
  // does; it is set first so that the tray handlers and the task copies carry it.
  states = open_shared_states(paths);
  app.states = states.get();

  if (auto tray = app.shell->create_tray(main_tray_settings(app)); !tray) {
    return std::unexpected(tray.error());
  }

  if (has_hidden_argument(args)) {
    const std::string label(kMainWindow);
    if (app.shell->has_window(label)) (void)app.shell->hide_window(label);
  }

  // The task receives its own copy of app rather than a reference to the caller's.
  app.tasks->spawn([copy = app, update_check] { update_check(copy); });
  return {};
}

std::string setup_failed_message(const std::string& error) {
  return "Failed to setup app: error encountered during setup hook: " + error;
}

}  // namespace lumara
