/*
 * Stores, checks and removes the AI provider key in the desktop credential store under one fixed
 * entry. Each operation opens the entry again and turns any store failure into text.
 */
#include "commands/api_key.h"

#include "unicode_text.h"

namespace lumara {

std::expected<CredentialEntry, std::string> open_api_key_entry() {
  auto entry = open_credential_entry(kApiKeyService, kApiKeyAccount);
  if (!entry) return std::unexpected(format_credential_error(entry.error()));
  return std::move(*entry);
}

std::expected<void, std::string> save_api_key(std::string_view key) {
  const auto entry = open_api_key_entry();
  if (!entry) return std::unexpected(entry.error());
  const auto written = write_credential(*entry, trim_white_space(key));
  if (!written) return std::unexpected(format_credential_error(written.error()));
  return {};
}

bool has_api_key() {
  const auto entry = open_api_key_entry();
  if (!entry) return false;
  // The secret is wiped as soon as its emptiness has been read, so it is held no longer than
  // needed.
  auto secret = read_credential(*entry);
  if (!secret) return false;
  const bool present = !secret->empty();
  wipe_secret(*secret);
  return present;
}

std::expected<void, std::string> clear_api_key() {
  const auto entry = open_api_key_entry();
  if (!entry) return std::unexpected(entry.error());
  const auto deleted = delete_credential(*entry);
  // A missing entry counts as success, so clearing twice is not an error.
  if (!deleted && deleted.error().kind != CredentialErrorKind::NoEntry) {
    return std::unexpected(format_credential_error(deleted.error()));
  }
  return {};
}

}  // namespace lumara
