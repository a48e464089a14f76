// The web side of the windows: one web context with persistent storage, the lumara:// scheme that
// serves the embedded assets, and the bridge through which the program's own pages call the host.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "app/acl.h"
#include "app/asset_table.h"
#include "dispatch/call.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/page_rendering.h"

namespace lumara::gtk {

inline constexpr std::string_view kScheme = "lumara";
inline constexpr std::string_view kOwnOrigin = "lumara://app";

class PageHost {
 public:
  using PageCallHook = std::function<void(const CallOrigin& origin, Call call)>;

  struct Options {
    std::span<const AssetEntry> assets;
    std::filesystem::path data_dir;  // local storage and the rest of the page's web data
    std::filesystem::path cache_dir;
    PageCallHook on_page_call;  // every call of a page, on the event-loop thread
  };

  explicit PageHost(Options options);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // A new web view for the window `label`, with the bridge injected; the caller adds it to the
  // window, which then owns it.
  WebKitWebView* create_view(const std::string& label);

  // Loads the application path `app_path` ("lumara-prototype.html") from the embedded assets.
  static void load_app_page(WebKitWebView* view, const std::string& app_path);

  // The colour (#RRGGBB) the view shows where the page has not painted yet.
  static void set_ground(WebKitWebView* view, std::string_view colour);

  // Whether the view shows one of the program's own pages.
  static bool shows_own_page(WebKitWebView* view);

  // Delivers one host event to the page's listeners (own pages only).
  static void deliver_event(WebKitWebView* view, const std::string& name,
                            const std::string& payload_json);

 private:
  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer binding);

  Options options_;
  std::string token_;
  Compositing compositing_;
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> context_;
};

}  // namespace lumara::gtk
