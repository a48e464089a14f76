// Minisign public keys and signatures (Ed25519), checked with libsodium. Both signature forms are
// accepted: the legacy one over the data itself ("Ed") and the prehashed one over its BLAKE2b-512
// digest ("ED"); either way the trusted comment must verify too, so it cannot be swapped.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace lumara {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false;
  MinisignKeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// The key as the program carries it: the base64 form of a two-line minisign public-key file.
std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view encoded);

// A signature as an update manifest carries it: the base64 form of a four-line ".minisig" file.
std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view encoded);

// Succeeds only when `signature` was made over `data` by the secret half of `key`.
std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 std::string_view data);

// The key id as minisign prints it (16 upper-case hex digits).
std::string format_key_id(const MinisignKeyId& id);

}  // namespace lumara
