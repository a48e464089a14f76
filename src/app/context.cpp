/*
 * Builds the fixed application context: identity and package strings, a single window "main" that
 * loads the prototype page, the updater's one endpoint with its public key, the embedded assets
 * passed in, and the resolved access tables. find_window_config then looks windows up by label in
 * that context.
 */
#include "app/context.h"

namespace lumara {

namespace {

// The public half of the update signing key (minisign form). The secret half never leaves the
// release machine.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDlDRUI2OUQ1NEI3REZBOTMKUldTVCtuMUwxV25ybk"
    "VnN0RrR1FUVi9YR0s4VVU4T04rMEUwbS9UQUFTT3N0RUFZZjRXNlRYWDgK";

constexpr const char* kUpdateEndpoint = "https://updates.orvanta.com/Lumara/latest.json";

WindowConfig main_window() {
  WindowConfig w;
  w.label = "main";
  w.url = "lumara-prototype.html";
  w.title = "Lumara";
  // The default size of 1360 by 900 stays above the minimum of 900 by 640.
  w.width = 1360;
  w.height = 900;
  w.min_width = 900;
  w.min_height = 640;
  return w;
}

}  // namespace

AppContext build_context(std::span<const AssetEntry> assets) {
  AppContext c;
  c.identity = {"Lumara", "1.0.3", "com.orvanta.lumara"};
  c.package = {"app", "Lumara", "1.0.3", "Lumara developers", "Lumara"};
  c.windows.push_back(main_window());
  c.frontend_dist = "../prototype";
  c.dev_url = "http://localhost:8777/";
  c.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                    "icons/icon.icns", "icons/icon.ico"};
  // One endpoint, the signing key and the Windows install mode "passive".
  c.updater = {{kUpdateEndpoint}, kUpdatePublicKey, "passive"};
  c.assets = assets;
  c.access_control = main_access_control();
  return c;
}

// Linear scan; the first matching label wins, and the pointer stays valid only while `context`
// lives.
const WindowConfig* find_window_config(const AppContext& context, std::string_view label) {
  for (const auto& w : context.windows) {
    if (w.label == label) return &w;
  }
  return nullptr;
}

}  // namespace lumara
