// The desktop's credential store (Secret Service, through libsecret): one secret text per entry,
// named by a (service, account) pair. Every call is bounded in time, so a locked keyring waiting
// on its unlock prompt never holds up the caller (the event-loop thread) for long.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace lumara {

enum class CredentialErrorKind {
  NoEntry,  // nothing is stored under the entry
  Store,    // the store failed, refused or did not answer in time
};

struct CredentialError {
  CredentialErrorKind kind = CredentialErrorKind::Store;
  std::string message;
};

struct CredentialEntry {
  std::string service;
  std::string account;
};

// How long a caller waits for one store call before it is reported as a failure.
inline constexpr std::chrono::seconds kCredentialStoreTimeout{3};

// Names an entry; the store itself is not contacted.
std::expected<CredentialEntry, CredentialError> open_credential_entry(std::string_view service,
                                                                      std::string_view account);

// The entry's secret; NoEntry when nothing is stored. A secret that is not UTF-8 is a failure.
std::expected<std::string, CredentialError> read_credential(const CredentialEntry& entry);

// Stores `secret` under the entry, replacing what was there.
std::expected<void, CredentialError> write_credential(const CredentialEntry& entry,
                                                      std::string_view secret);

// Removes the entry; NoEntry when there was nothing to remove.
std::expected<void, CredentialError> delete_credential(const CredentialEntry& entry);

// The error's display text.
std::string format_credential_error(const CredentialError& error);

// Overwrites a secret's bytes before its memory is released.
void wipe_secret(std::string& secret);

}  // namespace lumara
