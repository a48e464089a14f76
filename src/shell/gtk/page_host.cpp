/*
 * Hosts the program's own pages in WebKit views. A private web context serves bundled,
 * brotli-compressed assets over a custom scheme that is marked secure and CORS-enabled. Each view
 * gets a bridge script carrying a random per-process token, and script messages from the page come
 * back through on_message as calls to the page-call hook. ScriptReply guarantees each message gets
 * exactly one answer on the event-loop thread. Events go the other way through deliver_event, only
 * to views whose current address is under the own origin.
 */
#include "shell/gtk/page_host.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <vector>

#include "dispatch/request_json.h"
#include "shell/gtk/bridge_script.h"
#include "shell/gtk/context_menu.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/script_dialogs.h"
#include "shell/page_rendering.h"

namespace lumara::gtk {

namespace {

// Without this a hidden window's timers tick at most once a second, and the page's countdown,
// listening schedules and adhan trigger fall behind while Lumara sits in the tray.
constexpr const char* kThrottlingFeatures[] = {"HiddenPageDOMTimerThrottling"};

std::string random_token() {
  std::random_device random;
  std::string token;
  const char* hex = "0123456789abcdef";
  // 32 hex characters, each picked from std::random_device modulo 16, created once per PageHost.
  for (int i = 0; i < 32; ++i) token += hex[random() % 16];
  return token;
}

// Answers one bridge message exactly once, on the event-loop thread, whichever thread answers.
class ScriptReply : public Responder {
 public:
  // Takes its own references to the reply and the JS context, which send gives up once the answer
  // is returned.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ~ScriptReply() override {
    // An answer never given still gets an error envelope, so the page's pending call is settled
    // when the last holder of the responder lets it go.
    if (!answered_.exchange(true)) send(reply_, context_, R"({"err":"the host gave no answer"})");
  }

  // json_text is spliced in as is, so it must already be valid JSON.
  void resolve(std::string json_text) override { finish("{\"ok\":" + json_text + "}"); }
  void reject(std::string error_text) override {
    finish(
        "{\"err\":" +
        nlohmann::json(error_text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
        "}");
  }

 private:
  void finish(std::string envelope) {
    // The atomic exchange lets only the first of resolve, reject or the destructor send; later
    // answers are dropped.
    if (answered_.exchange(true)) return;
    send(reply_, context_, std::move(envelope));
  }

  // Takes over the two references.
  static void send(WebKitScriptMessageReply* reply, JSCContext* context, std::string envelope) {
    // Returns the envelope as a JS string and then drops the two references taken in the
    // constructor, so it must run exactly once.
    auto work = [reply, context, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(context, envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    // WebKit objects are touched only on the event loop; an answer from another thread is queued
    // there.
    if (on_main_thread()) {
      work();
    } else {
      post_to_main_loop(std::move(work));
    }
  }

  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// What a view's message handler needs to know about the view.
struct ViewBinding {
  // The hook and token point into the PageHost, which must outlive every view it creates.
  PageHost::PageCallHook* hook;
  const std::string* token;
  std::string label;
  WebKitWebView* view;  // not owned; the binding dies with the view
};

// The window takes files dropped on it: a dropped file must not replace the page, which the web
// view would otherwise do by opening the file itself.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Other decision kinds, such as responses and new windows, are left to WebKit's defaults.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Any file: address is refused, whatever started the navigation; other addresses go on as usual.
  if (uri != nullptr && g_str_has_prefix(uri, "file:")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  // Every failure is reported with the not-found error code; only the message differs.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

PageHost::PageHost(Options options)
    : options_(std::move(options)), token_(random_token()), compositing_(choose_compositing()) {
  data_manager_ = GObjectPtr<WebKitWebsiteDataManager>(
      webkit_website_data_manager_new("base-data-directory", options_.data_dir.c_str(),
                                      "base-cache-directory", options_.cache_dir.c_str(), nullptr));
  context_ = GObjectPtr<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(data_manager_.get()));
  // The scheme handler gets the PageHost as user data and no destroy notify, so the host must
  // outlive the context.
  webkit_web_context_register_uri_scheme(context_.get(), std::string(kScheme).c_str(), serve, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Marking the scheme secure and CORS-enabled lets its pages use secure-context features and
  // fetch from the same scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kScheme).c_str());
}

WebKitWebView* PageHost::create_view(const std::string& label) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script(token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);

  // The adhan starts from a timer at prayer time, often with the window hidden in the tray and no
  // click in the page since it loaded; WebKit's default lets such plays (and Web Audio) start only
  // without sound. The view shows nothing but the program's own page.
  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                            "user-content-manager", content.get(),
                                            "website-policies", policies.get(), nullptr));
  // The binding is freed with the view's data, so the message handler never sees a dead view.
  auto* binding = new ViewBinding{&options_.on_page_call, &token_, label, view};
  g_object_set_data_full(G_OBJECT(view), "lumara-view-binding", binding,
                         [](gpointer data) { delete static_cast<ViewBinding*>(data); });
  // The signal is detailed by the handler name, so only messages sent to the bridge handler reach
  // on_message.
  const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandler);
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_message), binding);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content.get(), std::string(kBridgeHandler).c_str(), nullptr);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  keep_desktop_context_menu(view);
  show_script_dialogs_as_own(view);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Compositing is chosen once per PageHost, and every view gets the same policy: Always or Never.
  webkit_settings_set_hardware_acceleration_policy(
      settings, compositing_ == Compositing::Always ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                    : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  // Every known feature is checked against the list, and each match is turned off.
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* off : kThrottlingFeatures) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), off) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
  webkit_feature_list_unref(features);
  return view;
}

void PageHost::set_ground(WebKitWebView* view, std::string_view colour) {
  GdkRGBA rgba;
  // A colour that gdk_rgba_parse rejects leaves the view's background unchanged.
  if (gdk_rgba_parse(&rgba, std::string(colour).c_str())) {
    webkit_web_view_set_background_color(view, &rgba);
  }
}

void PageHost::load_app_page(WebKitWebView* view, const std::string& app_path) {
  // app_path is appended after a slash: "index.html" loads the own origin followed by
  // "/index.html".
  std::string uri = std::string(kOwnOrigin) + "/" + app_path;
  webkit_web_view_load_uri(view, uri.c_str());
}

bool PageHost::shows_own_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  // A view with no address yet counts as not showing the own page.
  std::string_view shown = uri ? uri : "";
  // The trailing slash keeps an address that only begins with the origin's text, under a longer
  // host, from matching.
  return shown.starts_with(std::string(kOwnOrigin) + "/");
}

void PageHost::deliver_event(WebKitWebView* view, const std::string& name,
                             const std::string& payload_json) {
  // Pages from anywhere else never receive events.
  if (!shows_own_page(view)) return;
  webkit_web_view_evaluate_javascript(view, event_delivery_script(name, payload_json).c_str(), -1,
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PageHost::serve(WebKitURISchemeRequest* request, gpointer self) {
  auto* host = static_cast<PageHost*>(self);
  // An address GLib cannot parse is answered with an error rather than served.
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  if (uri == nullptr) {
    finish_with_error(request, "malformed address");
    return;
  }
  std::string uri_host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
  g_uri_unref(uri);
  // Only the "app" host serves files; any other host under the scheme is answered as not found.
  if (uri_host != "app") {
    finish_with_error(request, "no such place: " + uri_host);
    return;
  }
  const AssetEntry* asset = resolve_asset(host->options_.assets, path);
  if (asset == nullptr) {
    finish_with_error(request, "not found: " + path);
    return;
  }
  // Each asset is stored brotli-compressed and is decompressed on every request.
  auto body = decompress_brotli(asset->stream());
  if (!body) {
    finish_with_error(request, std::string(asset->path) + ": " + body.error());
    return;
  }
  // The decompressed vector moves to the heap and is freed by the GBytes free function, so the
  // stream reads from it without a copy.
  auto* bytes_owner = new std::vector<std::uint8_t>(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(
      bytes_owner->data(), bytes_owner->size(),
      [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string type(content_type_for(asset->path));
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Text, JSON and SVG types get "; charset=utf-8" in the header; other types go out bare.
  bool text = type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
  soup_message_headers_append(headers, "Content-Type",
                              (text ? type + "; charset=utf-8" : type).c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Once the request is finished with the response, the local references to the response, stream
  // and bytes are released.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

gboolean PageHost::on_message(WebKitUserContentManager*, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer data) {
  auto* binding = static_cast<ViewBinding*>(data);
  // The responder answers exactly once, even if the message is rejected here or the hook drops the
  // call without answering.
  auto responder = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
  char* text = jsc_value_to_json(message, 0);
  auto read = read_request_json(text ? text : "");
  g_free(text);
  // Nesting too deep is reported with the parser's own text; any other read failure falls through
  // as null and is rejected below as a malformed call.
  if (!read && read.error().too_deep) {
    responder->reject("invalid message: " + read.error().text);
    return TRUE;
  }
  const nlohmann::json parsed = read ? std::move(*read) : nlohmann::json();
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    responder->reject("invalid message: expected {cmd, args}");
    return TRUE;
  }
  auto token = parsed.find("token");
  bool has_token = token != parsed.end() && token->is_string() &&
                   token->get_ref<const std::string&>() == *binding->token;
  // The first field of the origin is true only when the message carries this host's token and the
  // view is showing the own page at the time of the call.
  CallOrigin origin{has_token && shows_own_page(binding->view), binding->label};
  Call call;
  call.name = parsed["cmd"].get<std::string>();
  auto args = parsed.find("args");
  // A call with no "args" gets an empty object as its payload.
  call.payload = args != parsed.end() ? *args : nlohmann::json::object();
  call.responder = std::move(responder);
  (*binding->hook)(origin, std::move(call));
  // TRUE marks the message as handled; the answer comes later through the responder.
  return TRUE;
}

}  // namespace lumara::gtk
