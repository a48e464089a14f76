// A locked keyring whose unlock prompt waits for the user (a real prompt on an Xvfb display):
// every key command still comes back within the store's time bound, with a failure, instead of
// holding the event loop; nothing reports success that did not happen; and the user can still
// unlock the keyring through the prompt; and the keyring daemon is asked to unlock once, not
// once per waiting command (several requests outstanding on one prompt can abort the daemon).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "commands/api_key.h"
#include "commands/claude.h"
#include "loopback_http_server.h"

namespace lumara {
namespace {

using testing_support::CannedReply;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;

struct ServiceRef {
  SecretService* service = nullptr;
  ServiceRef() {
    GError* error = nullptr;
    service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    EXPECT_NE(service, nullptr) << (error ? error->message : "");
    if (error) g_error_free(error);
  }
  ~ServiceRef() {
    if (service) g_object_unref(service);
  }
};

// Locks the default collection, as the desktop does when the screen locks.
void lock_default_collection() {
  ServiceRef ref;
  ASSERT_NE(ref.service, nullptr);
  GError* error = nullptr;
  SecretCollection* collection = secret_collection_for_alias_sync(
      ref.service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr) << (error ? error->message : "");
  GList* objects = g_list_append(nullptr, collection);
  EXPECT_EQ(secret_service_lock_sync(ref.service, objects, nullptr, nullptr, &error), 1);
  EXPECT_EQ(error, nullptr);
  g_list_free(objects);
  g_object_unref(collection);
}

// Items of the key's entry, locked or not, found without unlocking anything.
guint stored_items() {
  ServiceRef ref;
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("service"),
                      const_cast<char*>(kApiKeyService.data()));
  g_hash_table_insert(attributes, const_cast<char*>("account"),
                      const_cast<char*>(kApiKeyAccount.data()));
  GError* error = nullptr;
  GList* items = secret_service_search_sync(ref.service, nullptr, attributes, SECRET_SEARCH_ALL,
                                            nullptr, &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  const guint count = g_list_length(items);
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  return count;
}

// Counts the unlock requests sent to the Secret Service on the session bus, from a connection of
// its own that the bus makes a monitor.
class UnlockRequests {
 public:
  UnlockRequests() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(address);
    }
    EXPECT_NE(connection_, nullptr) << (error ? error->message : "");
    if (error) g_clear_error(&error);
    if (connection_ == nullptr) return;
    g_dbus_connection_add_filter(connection_, &UnlockRequests::filter, &count_, nullptr);
    const gchar* rules[] = {
        "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'", nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    EXPECT_NE(reply, nullptr) << (error ? error->message : "");
    if (reply) g_variant_unref(reply);
    if (error) g_error_free(error);
  }
  ~UnlockRequests() {
    if (connection_) g_object_unref(connection_);
  }
  UnlockRequests(const UnlockRequests&) = delete;
  UnlockRequests& operator=(const UnlockRequests&) = delete;

  int count() const { return count_.load(); }

 private:
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer user_data) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
      return message;  // the bus's own replies and signals
    }
    if (g_strcmp0(g_dbus_message_get_member(message), "Unlock") == 0) {
      ++*static_cast<std::atomic<int>*>(user_data);
    }
    // Calls seen as a monitor are other clients' calls: not for this connection to answer.
    g_object_unref(message);
    return nullptr;
  }

  GDBusConnection* connection_ = nullptr;
  std::atomic<int> count_{0};
};

TEST(LockedKeyring, KeyCommandsComeBackWithAFailure) {
  ASSERT_TRUE(save_api_key("sk-before-lock").has_value());
  lock_default_collection();

  UnlockRequests unlock_requests;
  LoopbackHttpServer server(
      [](const RecordedRequest&) { return CannedReply(200, "application/json", "{}"); });
  // At once, so the test waits for one time bound rather than four.
  auto has = std::async(std::launch::async, [] { return has_api_key(); });
  auto save = std::async(std::launch::async, [] { return save_api_key("sk-after-lock"); });
  auto clear = std::async(std::launch::async, [] { return clear_api_key(); });
  auto relay = std::async(std::launch::async,
                          [&] { return claude(nlohmann::json::object(), server.base_url()); });

  EXPECT_FALSE(has.get());
  const auto saved = save.get();
  ASSERT_FALSE(saved.has_value());
  EXPECT_NE(saved.error().find("no answer within"), std::string::npos) << saved.error();
  const auto cleared = clear.get();
  ASSERT_FALSE(cleared.has_value()) << "the key is still stored";
  EXPECT_NE(cleared.error().find("locked"), std::string::npos) << cleared.error();
  const auto relayed = relay.get();
  ASSERT_FALSE(relayed.has_value());
  EXPECT_EQ(relayed.error(), kNoApiKeyText);
  EXPECT_TRUE(server.requests().empty());
  // The keyring daemon is still there, and so is the key.
  EXPECT_EQ(stored_items(), 1u);
  // Three of the commands wait on the prompt; the daemon was asked to unlock once.
  EXPECT_EQ(unlock_requests.count(), 1);

  // The unlock prompt is still up: the user types the keyring's password into it, and the key
  // commands work again (the save that was waiting on the prompt goes through).
  // Without a window manager nothing gives the prompt the keyboard: focus it before typing.
  ASSERT_EQ(std::system("timeout 20 xdotool search --sync --limit 1 --name Unlock "
                        "windowfocus --sync %1 >/dev/null && sleep 0.5 && "
                        "xdotool type --delay 20 \"$LUMARA_TEST_KEYRING_PASSWORD\" && "
                        "xdotool key Return"),
            0);
  std::string key;
  for (int attempt = 0; attempt < 100 && key != "sk-after-lock"; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto entry = open_api_key_entry();
    auto secret = read_credential(*entry);
    key = secret ? *secret : "";
  }
  EXPECT_EQ(key, "sk-after-lock");
  // The commands that waited went on with the keyring unlocked, asking nothing more.
  EXPECT_EQ(unlock_requests.count(), 1);
  EXPECT_TRUE(has_api_key());
  EXPECT_EQ(clear_api_key(), (std::expected<void, std::string>{}));
  EXPECT_EQ(stored_items(), 0u);
}

}  // namespace
}  // namespace lumara
