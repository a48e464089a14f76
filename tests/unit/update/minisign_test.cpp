// Minisign signatures made by the minisign tool, checked by the program's own verifier.
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/context.h"
#include "support/signing_key.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::base64_encode;
using test::SigningKey;
using test::TempDir;

// Each test gets its own temporary folder and a fresh key pair made by the minisign tool. The
// package is 23 header bytes, the exact length of the two joined literals, plus 5000 'x' bytes, so
// a flip at offset 4000 lands in the padding.
class Minisign : public ::testing::Test {
 protected:
  TempDir dir;
  SigningKey key{dir.path() / "release"};
  const std::string package = std::string(
                                  "\x7f"
                                  "ELF fake program body\n",
                                  23) +
                              std::string(5000, 'x');
};

// Follows the same path as the updater: decode the public key, decode the signature, then verify.
// The "key: " and "signature: " prefixes show which parse step failed, while errors from
// verify_minisign pass through unchanged.
std::expected<void, std::string> check(const std::string& public_key, const std::string& signature,
                                       std::string_view data) {
  auto key = parse_minisign_public_key(public_key);
  if (!key) return std::unexpected("key: " + key.error());
  auto parsed = parse_minisign_signature(signature);
  if (!parsed) return std::unexpected("signature: " + parsed.error());
  return verify_minisign(*key, *parsed, data);
}

TEST_F(Minisign, BothSignatureFormsVerify) {
  // The prehashed flag must be the inverse of legacy. The trusted comment is the text SigningKey
  // passes to minisign with -t.
  for (bool legacy : {false, true}) {
    const std::string signature = key.sign(package, legacy);
    auto parsed = parse_minisign_signature(signature);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->prehashed, !legacy);
    EXPECT_EQ(parsed->trusted_comment, "lumara test package");
    auto result = check(key.public_key(), signature, package);
    EXPECT_TRUE(result) << (legacy ? "legacy: " : "prehashed: ") << result.error();
  }
}

// Zero-length data must still verify, so an empty package is not treated as missing.
TEST_F(Minisign, EmptyDataVerifies) {
  auto result = check(key.public_key(), key.sign(""), "");
  EXPECT_TRUE(result) << result.error();
}

// Three changes for each signature form: one bit flipped at offset 4000, the last byte dropped,
// and a newline appended. Each must give the mismatch message, not a parse error.
TEST_F(Minisign, ChangedOrShortenedDataIsRejected) {
  for (bool legacy : {false, true}) {
    const std::string signature = key.sign(package, legacy);
    std::string flipped = package;
    flipped[4000] ^= 0x01;
    const std::string variants[] = {flipped, package.substr(0, package.size() - 1), package + "\n"};
    for (const std::string& data : variants) {
      auto result = check(key.public_key(), signature, data);
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), "the signature does not match the package");
    }
  }
}

// A signature from another key is refused with a message naming both key ids, formatted the same
// way format_key_id formats them.
TEST_F(Minisign, SignatureOfAnotherKeyIsRejectedByItsId) {
  SigningKey other(dir.path() / "other");
  auto theirs = parse_minisign_public_key(other.public_key());
  auto ours = parse_minisign_public_key(key.public_key());
  ASSERT_TRUE(theirs && ours);
  auto result = check(key.public_key(), other.sign(package), package);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the package was signed with key " + format_key_id(theirs->key_id) +
                                ", not with the trusted key " + format_key_id(ours->key_id));
}

// Overwriting the id makes the id comparison pass, so this shows the cryptographic check against
// the trusted key still runs and fails.
TEST_F(Minisign, AnotherKeyCarryingTheTrustedIdStillFails) {
  SigningKey other(dir.path() / "other");
  auto forged = parse_minisign_signature(other.sign(package));
  auto trusted = parse_minisign_public_key(key.public_key());
  ASSERT_TRUE(forged && trusted);
  forged->key_id = trusted->key_id;
  auto result = verify_minisign(*trusted, *forged, package);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the signature does not match the package");
}

// Replaces the first six characters of the trusted comment. The package is untouched, so the
// failure comes only from the comment check, which has its own message.
TEST_F(Minisign, EditedTrustedCommentIsRejected) {
  std::string file = key.signature_file(package);
  const size_t at = file.find("lumara test package");
  ASSERT_NE(at, std::string::npos);
  file.replace(at, 6, "LUMARA");
  auto result = check(key.public_key(), base64_encode(file), package);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the signature's trusted comment does not verify");
}

// Splits on '\n' and drops the separators. A final line break adds no empty last line, because the
// loop stops once start reaches the size.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < file.size();) {
    const size_t end = file.find('\n', start);
    lines.push_back(file.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The reverse of lines_of: every line, the last one included, gets a '\n', so joined(lines_of(f))
// rebuilds a file that ends in a line break.
std::string joined(const std::vector<std::string>& lines) {
  std::string file;
  for (const auto& line : lines) file += line + "\n";
  return file;
}

// A signature file has exactly four lines: untrusted comment, signature line, trusted comment and
// global signature. Every case breaks one rule, and parsing must fail rather than reach
// verification.
TEST_F(Minisign, MalformedSignaturesAreRejected) {
  const std::string file = key.signature_file(package);
  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 4u);
  // Replaces one line in a copy, rejoins the lines and base64 encodes the result, so each case
  // differs from a valid signature in that line only.
  auto changed = [&](size_t index, std::string line) {
    auto copy = lines;
    copy[index] = std::move(line);
    return base64_encode(joined(copy));
  };
  // "RU" encodes "ED"; "RW" would be "Ed", "RX" an unknown tag.
  std::string unknown_algorithm = lines[1];
  unknown_algorithm[1] = 'X';
  struct Case {
    const char* name;
    std::string encoded;
  };
  // Three and five lines show the count must be exactly four. The raw file shows the input must be
  // base64 of the file, not its text. Cutting four characters from a line shows both binary lines
  // have fixed lengths. A public key in place of a signature is refused.
  const Case cases[] = {
      {"empty", ""},
      {"not base64", "this is not base64!"},
      {"the file itself, not its base64", file},
      {"only three lines", base64_encode(joined({lines[0], lines[1], lines[2]}))},
      {"five lines", base64_encode(file + "more\n")},
      {"no untrusted comment prefix", changed(0, "comment: x")},
      {"no trusted comment prefix", changed(2, "comment: lumara test package")},
      {"unknown algorithm", changed(1, unknown_algorithm)},
      {"short signature line", changed(1, lines[1].substr(4))},
      {"signature line not base64", changed(1, lines[1] + "*")},
      {"short global signature", changed(3, lines[3].substr(4))},
      {"public key instead", key.public_key()},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_minisign_signature(c.encoded)) << c.name;
  }
}

// In the first variant every '\n' gets a '\r' before it; the second drops the final '\n'. Both
// must parse and verify against the unchanged package.
TEST_F(Minisign, CrLfAndAMissingFinalLineBreakAreRead) {
  std::string file = key.signature_file(package);
  std::string crlf;
  for (char c : file) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  file.pop_back();
  for (const std::string& variant : {crlf, file}) {
    auto result = check(key.public_key(), base64_encode(variant), package);
    EXPECT_TRUE(result) << result.error();
  }
}

// good_file is the base64 of a two-line key file. The bad inputs are: an empty string, the raw key
// line, the key line without its comment line, a shortened key line, a key line with a different
// leading tag, and an extra third line.
TEST(MinisignKey, MalformedPublicKeysAreRejected) {
  const std::string good_file =
      "untrusted comment: minisign public key: 9CEB69D54B7DFA93\n"
      "RWST+n1L1WnrnEg7DkGQTV/XGK8UU8ON+0E0m/TAASOstEAYf4W6TXX8\n";
  ASSERT_TRUE(parse_minisign_public_key(base64_encode(good_file)));
  const std::string bad[] = {
      "",
      "RWST+n1L1WnrnEg7DkGQTV/XGK8UU8ON+0E0m/TAASOstEAYf4W6TXX8",  // the key line alone
      base64_encode("RWST+n1L1WnrnEg7DkGQTV/XGK8UU8ON+0E0m/TAASOstEAYf4W6TXX8\n"),
      base64_encode("untrusted comment: x\nRWST+n1L1WnrnEg7DkGQTV/XGK8UU8ON+0E0m/TAASOs\n"),
      base64_encode(
          "untrusted comment: x\nRVST+n1L1WnrnEg7DkGQTV/XGK8UU8ON+0E0m/TAASOstEAYf4W6TXX8\n"),
      base64_encode(good_file + "extra line\n"),
  };
  for (const std::string& encoded : bad)
    EXPECT_FALSE(parse_minisign_public_key(encoded)) << encoded;
}

// build_context({}) with no options yields the program's built-in updater key. It must be 152
// characters of base64, must parse, and must carry the fixed id shown.
TEST(MinisignKey, ProgramKeyIsAValidMinisignKey) {
  const AppContext context = build_context({});
  EXPECT_EQ(context.updater.pubkey.size(), 152u);
  auto key = parse_minisign_public_key(context.updater.pubkey);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(format_key_id(key->key_id), "9CEB69D54B7DFA93");
}

}  // namespace
}  // namespace lumara
