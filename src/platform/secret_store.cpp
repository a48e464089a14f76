#include "platform/secret_store.h"

#include <libsecret/secret.h>
#include <string.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace lumara {

namespace {

// Items carry the two attributes; the schema name keeps them apart from other programs' items.
const SecretSchema kSchema = {"com.orvanta.lumara.Credential",
                              SECRET_SCHEMA_NONE,
                              {
                                  {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                              },
                              0,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr,
                              nullptr};

constexpr const char* kNoEntryText = "No credential is stored for this entry";

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretValueUnref {
  void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct GObjectUnref {
  void operator()(void* o) const { g_object_unref(o); }
};

// "Credential store error while <what>: <detail>".
CredentialError store_failure(std::string_view what, std::string_view detail) {
  return {CredentialErrorKind::Store,
          "Credential store error while " + std::string(what) + ": " + std::string(detail)};
}

CredentialError store_error(const GError* error, std::string_view what) {
  if (error != nullptr && error->message != nullptr) return store_failure(what, error->message);
  return {CredentialErrorKind::Store, "Credential store error while " + std::string(what)};
}

// Whether an item of the entry exists but sits in a locked collection: clearing skips such items
// without a word, which must not pass for "nothing stored".
std::expected<bool, CredentialError> has_locked_item(const CredentialEntry& entry) {
  GError* raw = nullptr;
  std::unique_ptr<SecretService, GObjectUnref> service(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  if (!service) return std::unexpected(store_error(error.get(), "removing the secret"));
  std::unique_ptr<GHashTable, decltype(&g_hash_table_unref)> attributes(
      secret_attributes_build(&kSchema, "service", entry.service.c_str(), "account",
                              entry.account.c_str(), nullptr),
      g_hash_table_unref);
  raw = nullptr;
  GList* items = secret_service_search_sync(service.get(), &kSchema, attributes.get(),
                                            SECRET_SEARCH_ALL, nullptr, &raw);
  error.reset(raw);
  if (error) return std::unexpected(store_error(error.get(), "removing the secret"));
  bool locked = false;
  for (GList* item = items; item != nullptr; item = item->next) {
    locked = locked || secret_item_get_locked(SECRET_ITEM(item->data));
  }
  g_list_free_full(items, g_object_unref);
  return locked;
}

// Calls that may raise the keyring's unlock prompt (reading, storing) reach the store one at a
// time, in the order they were made, from one worker thread. gnome-keyring 42 keeps a queue of
// the unlock requests waiting on a collection's prompt and aborts in it (an assertion in its
// unlock code) when several of one client's requests are outstanding as the prompt completes,
// taking every program's secrets down with it; one at a time, the later calls find the keyring
// unlocked and raise no prompt at all.
class PromptingCalls {
 public:
  // Queues `job`; false when the worker thread cannot be started.
  bool post(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
      } catch (const std::exception&) {
        return false;
      }
      started_ = true;
    }
    jobs_.push_back(std::move(job));
    wake_.notify_one();
    return true;
  }

 private:
  [[noreturn]] void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !jobs_.empty(); });
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool started_ = false;
};

// Never destroyed: at exit its thread may still be waiting on a prompt nobody answered.
PromptingCalls& prompting_calls() {
  static auto* calls = new PromptingCalls;
  return *calls;
}

// Whether a call may raise the unlock prompt, and so must wait its turn.
enum class Prompts { No, May };

// Runs `operation` off the caller's thread and waits at most kCredentialStoreTimeout. A locked
// keyring answers with an unlock prompt that waits for the user; past the bound the caller gets
// a failure at once while the prompt stays up, so the user can still unlock the keyring and try
// again. The call is not cancelled: cancelling dismisses the prompt, which takes the keyring
// daemon down (gnome-keyring 42) and with it every other program's secrets.
template <class T>
std::expected<T, CredentialError> bounded(std::string_view what, Prompts prompts,
                                          std::function<std::expected<T, CredentialError>()> op) {
  struct Pending {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<std::expected<T, CredentialError>> result;
  };
  auto pending = std::make_shared<Pending>();
  auto job = [pending, op = std::move(op)] {
    auto result = op();
    const std::lock_guard lock(pending->mutex);
    pending->result = std::move(result);
    pending->finished.notify_all();
  };
  if (prompts == Prompts::May) {
    if (!prompting_calls().post(std::move(job))) {
      return std::unexpected(store_failure(what, "its worker thread could not be started"));
    }
  } else {
    try {
      std::thread(std::move(job)).detach();
    } catch (const std::exception& e) {
      return std::unexpected(store_failure(what, e.what()));
    }
  }
  std::unique_lock lock(pending->mutex);
  if (!pending->finished.wait_for(lock, kCredentialStoreTimeout,
                                  [&] { return pending->result.has_value(); })) {
    return std::unexpected(
        store_failure(what, "no answer within " + std::to_string(kCredentialStoreTimeout.count()) +
                                " seconds (the keyring may be locked: unlock it, then try again)"));
  }
  return std::move(*pending->result);
}

}  // namespace

std::expected<CredentialEntry, CredentialError> open_credential_entry(std::string_view service,
                                                                      std::string_view account) {
  if (service.empty() || account.empty()) {
    return std::unexpected(CredentialError{CredentialErrorKind::Store,
                                           "Credential entry needs a service and an account"});
  }
  return CredentialEntry{std::string(service), std::string(account)};
}

std::expected<std::string, CredentialError> read_credential(const CredentialEntry& entry) {
  return bounded<std::string>(
      "reading the secret", Prompts::May, [entry]() -> std::expected<std::string, CredentialError> {
        GError* raw = nullptr;
        SecretValuePtr value(secret_password_lookup_binary_sync(&kSchema, nullptr, &raw, "service",
                                                                entry.service.c_str(), "account",
                                                                entry.account.c_str(), nullptr));
        const ErrorPtr error(raw);
        if (error) return std::unexpected(store_error(error.get(), "reading the secret"));
        if (!value)
          return std::unexpected(CredentialError{CredentialErrorKind::NoEntry, kNoEntryText});
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        if (!g_utf8_validate_len(bytes, length, nullptr)) {
          return std::unexpected(CredentialError{
              CredentialErrorKind::Store, "Credential store error: the secret is not UTF-8 text"});
        }
        return std::string(bytes, length);
      });
}

std::expected<void, CredentialError> write_credential(const CredentialEntry& entry,
                                                      std::string_view secret) {
  // Copied into the store's own (non-pageable) memory before the worker thread starts.
  std::shared_ptr<SecretValue> value(
      secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"),
      secret_value_unref);
  const std::string label = "Lumara (" + entry.account + ")";
  return bounded<void>("storing the secret", Prompts::May,
                       [entry, value, label]() -> std::expected<void, CredentialError> {
                         GError* raw = nullptr;
                         const gboolean stored = secret_password_store_binary_sync(
                             &kSchema, SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                             nullptr, &raw, "service", entry.service.c_str(), "account",
                             entry.account.c_str(), nullptr);
                         const ErrorPtr error(raw);
                         if (!stored || error)
                           return std::unexpected(store_error(error.get(), "storing the secret"));
                         return {};
                       });
}

std::expected<void, CredentialError> delete_credential(const CredentialEntry& entry) {
  // Removing never unlocks: items in a locked collection are left alone and reported below.
  return bounded<void>(
      "removing the secret", Prompts::No, [entry]() -> std::expected<void, CredentialError> {
        GError* raw = nullptr;
        const gboolean removed =
            secret_password_clear_sync(&kSchema, nullptr, &raw, "service", entry.service.c_str(),
                                       "account", entry.account.c_str(), nullptr);
        const ErrorPtr error(raw);
        if (error) return std::unexpected(store_error(error.get(), "removing the secret"));
        if (removed) return {};
        const auto locked = has_locked_item(entry);
        if (!locked) return std::unexpected(locked.error());
        if (*locked) {
          return std::unexpected(CredentialError{
              CredentialErrorKind::Store,
              "Credential store error while removing the secret: the keyring is locked; unlock "
              "it and try again"});
        }
        return std::unexpected(CredentialError{CredentialErrorKind::NoEntry, kNoEntryText});
      });
}

std::string format_credential_error(const CredentialError& error) {
  return error.message;
}

void wipe_secret(std::string& secret) {
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace lumara
