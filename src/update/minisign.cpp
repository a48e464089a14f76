/*
 * Reads minisign public-key and signature files and checks a package against them with libsodium's
 * Ed25519. Each file arrives as base64 of the whole file text. decode_file removes that outer
 * layer, split_lines breaks the text into lines, and the base64 lines inside are decoded to
 * fixed-size records. verify_minisign then compares key ids, checks the package signature and last
 * the signature over the trusted comment.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace lumara {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::string_view trim(std::string_view text) {
  // Trimming is applied only to the outer base64, not to the lines inside it.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Strict standard base64 with padding; anything else (blanks inside included) is refused.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  // The buffer holds three bytes per four characters plus three spare, so 56 characters give 45
  // bytes. length then gives the real decoded size.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  size_t length = 0;
  // With no ignore set, any blank or stray character makes decoding fail.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::unexpected(std::string("not valid base64"));
  }
  out.resize(length);
  return out;
}

// The lines of a key or signature file; a final line break and CR-LF endings are allowed.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // "a\r\nb\n" gives ["a", "b"]: the final line break adds no empty line, but a blank line in the
  // middle stays as an empty entry.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Decodes the outer base64 layer into the text of the file it wraps.
std::expected<std::string, std::string> decode_file(std::string_view encoded,
                                                    std::string_view what) {
  auto bytes = decode_base64(trim(encoded));
  if (!bytes) return std::unexpected(std::string(what) + " is " + bytes.error());
  return std::string(bytes->begin(), bytes->end());
}

bool ensure_sodium() {
  // sodium_init returns 1 when libsodium is already initialised. Any result that is not negative
  // counts as success, so repeated calls do no harm.
  return sodium_init() >= 0;
}

}  // namespace

std::string format_key_id(const MinisignKeyId& id) {
  // minisign shows the eight id bytes as one little-endian number.
  std::string text;
  // Bytes are printed from last to first: id bytes 01 02 … 08 give "0807060504030201".
  for (size_t i = id.size(); i-- > 0;) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", id[i]);
    text += digits;
  }
  return text;
}

std::expected<MinisignPublicKey, std::string> parse_minisign_public_key(std::string_view encoded) {
  auto file = decode_file(encoded, "the public key");
  if (!file) return std::unexpected(file.error());
  const auto lines = split_lines(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected(std::string("the public key is not a minisign public-key file"));
  }
  auto bytes = decode_base64(lines[1]);
  // The 42 bytes are the two algorithm bytes "Ed", the eight key-id bytes at offset 2, and the key
  // from offset 10.
  if (!bytes || bytes->size() != 42) {
    return std::unexpected(std::string("the public key line is not 42 bytes of base64"));
  }
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(std::string("the public key is not an Ed25519 minisign key"));
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
  return key;
}

std::expected<MinisignSignature, std::string> parse_minisign_signature(std::string_view encoded) {
  auto file = decode_file(encoded, "the signature");
  if (!file) return std::unexpected(file.error());
  const auto lines = split_lines(*file);
  // The file must have exactly four lines: the untrusted comment, the signature record, the
  // trusted comment, and the signature over that comment.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(std::string("the signature is not a minisign signature file"));
  }
  auto main = decode_base64(lines[1]);
  if (!main || main->size() != 74) {
    return std::unexpected(std::string("the signature line is not 74 bytes of base64"));
  }
  MinisignSignature signature;
  // "ED" marks a signature over the BLAKE2b hash of the package; "Ed" marks one over the package
  // bytes themselves.
  if ((*main)[0] == 'E' && (*main)[1] == 'D') {
    signature.prehashed = true;
  } else if ((*main)[0] == 'E' && (*main)[1] == 'd') {
    signature.prehashed = false;
  } else {
    return std::unexpected(std::string("the signature uses an unknown algorithm"));
  }
  std::memcpy(signature.key_id.data(), main->data() + 2, signature.key_id.size());
  // The 74-byte record holds the algorithm at 0, the key id at 2, and the 64-byte signature at 10.
  std::memcpy(signature.signature.data(), main->data() + 10, signature.signature.size());
  signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != 64) {
    return std::unexpected(
        std::string("the trusted comment's signature is not 64 bytes of base64"));
  }
  std::memcpy(signature.global_signature.data(), global->data(), signature.global_signature.size());
  return signature;
}

std::expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 std::string_view data) {
  if (!ensure_sodium()) return std::unexpected(std::string("libsodium could not be initialised"));
  // A signature made with another key is refused before any cryptography, and the error names both
  // ids in minisign's display form.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the package was signed with key " + format_key_id(signature.key_id) +
                           ", not with the trusted key " + format_key_id(key.key_id));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int result;
  if (signature.prehashed) {
    // crypto_generichash is BLAKE2b. The unkeyed 64-byte digest is what an "ED" signature covers.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    result = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                         key.key.data());
  } else {
    result =
        crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), key.key.data());
  }
  if (result != 0) {
    return std::unexpected(std::string("the signature does not match the package"));
  }
  // The trusted comment is signed together with the signature it accompanies.
  std::string signed_comment(signature.signature.begin(), signature.signature.end());
  signed_comment += signature.trusted_comment;
  // The signature bytes come first, then the comment text. A changed comment fails here even when
  // the package signature above verified.
  if (crypto_sign_verify_detached(signature.global_signature.data(),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("the signature's trusted comment does not verify"));
  }
  return {};
}

}  // namespace lumara
