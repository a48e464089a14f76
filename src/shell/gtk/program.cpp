#include "shell/gtk/program.h"

#include <gtk/gtk.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/startup.h"
#include "commands/desktop.h"
#include "commands/store.h"
#include "dispatch/page_calls.h"
#include "net/task_pool.h"
#include "shell/gtk/engine_environment.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/page_host.h"
#include "shell/gtk/popup_style.h"
#include "shell/gtk/window_icon.h"
#include "shell/page_rendering.h"
#include "update/check_for_update.h"

namespace lumara::gtk {

namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kFatalExitCode);
}

std::filesystem::path executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

// Everything the running program keeps until the process ends.
struct Program {
  std::vector<std::string> args;
  std::filesystem::path executable;
  AppContext context;
  GtkApplication* application = nullptr;
  std::unique_ptr<GtkShell> shell;
  std::unique_ptr<PageHost> pages;
  std::unique_ptr<TaskPool> tasks;
  std::unique_ptr<SharedStates> states;
  App app;
  bool started = false;
};

GdkPixbuf* window_icon() {
  return gdk_pixbuf_new_from_data(kWindowIconRgba, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                  kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
}

std::filesystem::path app_folder(const char* base, const AppContext& context) {
  return std::filesystem::path(base) / context.identity.identifier;
}

// The window and its web view show the page's ground colour until the page paints: no light
// blank from the desktop theme when the window maps.
void paint_ground(GtkWindow* window, WebKitWebView* view, std::string_view colour) {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  const std::string rule = "window { background-color: " + std::string(colour) + "; }";
  if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr)) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  PageHost::set_ground(view, colour);
}

// The page mirrors each change of its theme to the host (kv_set of "lumara_theme"): the pickers'
// open lists follow it at once.
void follow_page_theme(const CallOrigin& origin, const Call& call) {
  if (!origin.local || call.name != "kv_set") return;
  const auto* args = std::get_if<nlohmann::json>(&call.payload);
  if (args == nullptr || !args->is_object()) return;
  auto key = args->find("key");
  auto value = args->find("value");
  if (key == args->end() || value == args->end() || !value->is_string()) return;
  if (*key == "lumara_theme") style_web_popups(value->get_ref<const std::string&>());
}

// Creates the configured windows with their pages; none is shown before setup has run.
void create_windows(Program& p) {
  for (const auto& config : p.context.windows) {
    if (!config.create) continue;
    GtkWidget* window = gtk_application_window_new(p.application);
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    GdkGeometry limits{};
    limits.min_width = config.min_width;
    limits.min_height = config.min_height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
    if (config.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), config.decorations);
    gtk_window_set_icon(GTK_WINDOW(window), p.shell->icon());

    WebKitWebView* view = p.pages->create_view(config.label);
    paint_ground(GTK_WINDOW(window), view, page_ground_colour(""));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    p.shell->add_window(config.label, GTK_WINDOW(window), view, config.visible);
    PageHost::load_app_page(view, config.url);
  }
}

// The first launch: windows, then the setup hook, then the windows appear.
void start(Program& p) {
  GObjectPtr<GdkPixbuf> icon(window_icon());
  p.shell = std::make_unique<GtkShell>(
      p.application,
      AutostartEntry{autostart_entry_file(g_get_user_config_dir(), p.context.identity.identifier),
                     p.context.identity.product_name,
                     p.executable,
                     {std::string(kHiddenArgument)}},
      icon.get());
  p.tasks = std::make_unique<TaskPool>(4);
  p.app = App{p.shell.get(), nullptr, p.tasks.get(), &p.context};

  // The window-event hook and the dispatcher read the application handle when they run, after
  // setup has registered the states.
  p.shell->set_window_event_hook([&p](const std::string& label, WindowEvent& event) {
    handle_window_event(p.app, label, event);
  });
  p.pages = std::make_unique<PageHost>(
      PageHost::Options{p.context.assets, app_folder(g_get_user_data_dir(), p.context) / "webview",
                        app_folder(g_get_user_cache_dir(), p.context) / "webview",
                        [&p](const CallOrigin& origin, Call call) {
                          follow_page_theme(origin, call);
                          handle_page_call(p.app, origin, std::move(call));
                        }});
  create_windows(p);

  const auto paths = installed_state_paths(p.executable.parent_path(),
                                           app_folder(g_get_user_data_dir(), p.context));
  if (auto done = setup(p.app, p.states, paths, p.args, check_for_update); !done) {
    fatal(setup_failed_message(done.error()));
  }
  // The page mirrors its theme to the host: the light theme's ground before the windows appear.
  auto theme = kv_get(p.states->search, "lumara_theme");
  style_web_popups(theme && *theme ? std::string_view(**theme) : std::string_view());
  if (theme && *theme) {
    for (GList* w = gtk_application_get_windows(p.application); w; w = w->next) {
      GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
      if (child && WEBKIT_IS_WEB_VIEW(child)) {
        paint_ground(GTK_WINDOW(w->data), WEBKIT_WEB_VIEW(child), page_ground_colour(**theme));
      }
    }
  }
  p.shell->present_windows();
  p.started = true;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto& p = *static_cast<Program*>(data);
  if (!g_application_command_line_get_is_remote(command_line)) {
    start(p);
    return 0;
  }
  // Another launch: it ends with 0 once this copy has shown its window.
  int argc = 0;
  char** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const char* cwd = g_application_command_line_get_cwd(command_line);
  if (p.started) handle_second_instance(p.app, args, cwd ? cwd : "");
  return 0;
}

}  // namespace

int start_program(int argc, char** argv) {
  set_engine_environment();
  mark_main_thread();
  static Program p;  // lives until the process ends
  p.args.assign(argv, argv + argc);
  p.executable = executable_path();

  if (auto set = set_browser_arguments(); !set) fatal(set.error());

  // The application with its services: the single-instance guard (a second launch reaches the
  // first through the session bus), launch at login (built with the shell), message dialogs
  // (GTK) and notifications.
  p.application = gtk_application_new(nullptr, G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(p.application, "command-line", G_CALLBACK(on_command_line), &p);
  notify_init("Lumara");

  auto context = build_context_on_config_thread([] { return build_context(embedded_assets()); });
  if (!context) fatal(context.error());
  p.context = std::move(*context);
  g_application_set_application_id(G_APPLICATION(p.application),
                                   p.context.identity.identifier.c_str());

  GErrorHolder error;
  if (!g_application_register(G_APPLICATION(p.application), nullptr, error.out())) {
    fatal("error while running the application: " + error.message());
  }
  int status = g_application_run(G_APPLICATION(p.application), argc, argv);
  // Nothing is torn down: timer threads, tasks and connections end with the process.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(p.started ? p.shell->exit_code() : status);
}

}  // namespace lumara::gtk
