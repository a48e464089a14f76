// The AI provider key in the desktop's credential store: save, check and clear. The key is read
// from the store at each use and kept nowhere else (no cache, no file, never handed to the page).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/secret_store.h"

namespace lumara {

// The entry's name: the application identifier and the key's account.
inline constexpr std::string_view kApiKeyService = "com.orvanta.lumara";
inline constexpr std::string_view kApiKeyAccount = "anthropic_api_key";

std::expected<CredentialEntry, std::string> open_api_key_entry();

// Stores `key` trimmed of white space; an empty result is stored like any other.
std::expected<void, std::string> save_api_key(std::string_view key);

// Whether a non-empty key is stored; false on any failure, never a rejection.
bool has_api_key();

// Removes the key; nothing stored is not an error.
std::expected<void, std::string> clear_api_key();

}  // namespace lumara
