// The application's built-in configuration: identity, the one window, the update service's
// settings and the embedded assets. Nothing is read from a file at run time.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/acl.h"
#include "app/asset_table.h"

namespace lumara {

struct Identity {
  std::string product_name;
  std::string version;
  std::string identifier;
};

struct PackageInfo {
  std::string name;  // the package name, "app"
  std::string product_name;
  std::string version;
  std::string authors;
  std::string description;
};

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // an application path served from the asset table
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::optional<int> max_width;
  std::optional<int> max_height;
  bool center = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool use_https_scheme = false;
  bool incognito = false;  // the web view keeps its storage between runs
  bool javascript_disabled = false;
  bool browser_extensions_enabled = false;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;  // base64 of a two-line minisign public-key file
  std::string windows_install_mode;
};

struct AppContext {
  Identity identity;
  PackageInfo package;
  std::vector<WindowConfig> windows;
  bool global_script_interface = true;  // the shell injects window.__SHELL__
  std::optional<std::string> content_security_policy;
  std::string frontend_dist;  // the page's source folder, relative to the host's sources
  std::string dev_url;        // where development runs load the page from
  std::vector<std::string> bundle_icons;
  UpdaterConfig updater;
  std::span<const AssetEntry> assets;
  AccessControl access_control;  // what the page may call beyond the program's own commands
};

// Assembles the constant context around the embedded assets.
AppContext build_context(std::span<const AssetEntry> assets);

// The window with `label`, or none.
const WindowConfig* find_window_config(const AppContext& context, std::string_view label);

}  // namespace lumara
