// The embedded assets and the generated configuration.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/context.h"

namespace lumara {
namespace {

// Reads the file as raw bytes; istreambuf_iterator skips no whitespace, so the result matches the
// file byte for byte. A file that cannot be opened reads as empty, and the comparison below then
// fails.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits on ';' and drops empty items, so "a;;b;" gives {"a", "b"}, and a doubled or trailing
// separator adds no entry.
std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> items;
  std::stringstream stream(list);
  for (std::string item; std::getline(stream, item, ';');) {
    if (!item.empty()) items.push_back(item);
  }
  return items;
}

TEST(Assets, EveryEmbeddedFileDecodesToItsSource) {
  auto sources = split(LUMARA_ASSET_SOURCE_LIST);
  auto table = embedded_assets();
  // The table must hold exactly one entry per source path, so a stray or missing embedded file
  // shows up as a count mismatch before any lookup.
  ASSERT_EQ(table.size(), sources.size());
  ASSERT_NE(find_asset(table, "/index.html"), nullptr);
  for (const auto& source : sources) {
    // Entries are keyed by "/" plus the base name, whatever the directory: "assets/img/a.png" is
    // looked up as "/a.png". With no '/', npos + 1 wraps to 0 and the whole name is used.
    std::string name = "/" + source.substr(source.find_last_of('/') + 1);
    const AssetEntry* entry = find_asset(table, name);
    ASSERT_NE(entry, nullptr) << name;
    // Entries hold Brotli streams; decoding one and comparing it with the file on disk checks both
    // the compression and that the embedded copy matches the source.
    auto served = decompress_brotli(entry->stream());
    ASSERT_TRUE(served) << name << ": " << served.error();
    EXPECT_EQ(*served, read_file(source)) << name;
  }
}

TEST(Assets, LookupFallsBackToHtmlThenIndex) {
  static const unsigned char byte = 0;
  // All three entries point at one shared byte, since resolving depends only on the paths.
  const AssetEntry table[] = {
      {"/a.js", &byte, 1},
      {"/index.html", &byte, 1},
      {"/lumara-prototype.html", &byte, 1},
  };
  struct Case {
    const char* request;
    const char* served;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/lumara-prototype.html", "/lumara-prototype.html"},
      {"/lumara-prototype", "/lumara-prototype.html"},
      {"/a.js", "/a.js"},
      {"/A.js", "/index.html"},
      {"/missing.png", "/index.html"},
      {"/index", "/index.html"},
  };
  // The cases show the lookup order. An exact, case-sensitive path comes first, then the path with
  // ".html" added ("/lumara-prototype"), and finally "/index.html" for anything else, including
  // "", "/" and "/A.js".
  for (const auto& c : cases) {
    const AssetEntry* hit = resolve_asset(table, c.request);
    ASSERT_NE(hit, nullptr) << c.request;
    EXPECT_EQ(hit->path, c.served) << c.request;
  }
  // find_asset matches exactly; the ".html" retry and the index fallback belong to resolve_asset
  // alone.
  EXPECT_EQ(find_asset(table, "/lumara-prototype"), nullptr);
}

TEST(Assets, BrotliRejectsDamagedStreams) {
  std::string text(10000, 'a');
  // BrotliEncoderMaxCompressedSize gives the worst-case output size. The size argument is in and
  // out, receiving the real length, hence the resize afterwards.
  std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = stream.size();
  ASSERT_TRUE(BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    stream.data()));
  stream.resize(size);
  auto whole = decompress_brotli(stream);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), text.size());
  // 10000 repeated bytes compress to a short but non-empty stream. Cutting its last two bytes must
  // give an error, not a partial result.
  auto truncated = decompress_brotli(std::span(stream).first(size - 2));
  EXPECT_FALSE(truncated);
  std::vector<std::uint8_t> garbage(64, 0xff);
  EXPECT_FALSE(decompress_brotli(garbage));
}

TEST(Assets, ContentTypesByKind) {
  EXPECT_EQ(content_type_for("/lumara-prototype.html"), "text/html");
  EXPECT_EQ(content_type_for("/surah-meta.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/lumara-mark.png"), "image/png");
  EXPECT_EQ(content_type_for("/makkah-night.jpg"), "image/jpeg");
  EXPECT_EQ(content_type_for("/bismillah.mp3"), "audio/mpeg");
}

// Decodes standard base64 (the key text has no line breaks).
std::string base64_decode(const std::string& text) {
  // Each character adds six bits to value, and once eight or more are pending the top eight become
  // a byte. For "TWE=": T(19) and W(22) give 1238 with 12 bits, emitting 1238>>4 = 77 'M'. E(4)
  // then leaves 10 bits and emits 97 'a'. '=' ends the loop, giving "Ma".
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0, value = 0;
  for (char c : text) {
    if (c == '=') break;
    auto pos = alphabet.find(c);
    // Any character outside the alphabet returns "<invalid>", which then fails the callers' size
    // checks.
    if (pos == std::string::npos) return "<invalid>";
    value = (value << 6) | static_cast<int>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((value >> bits) & 0xff));
    }
  }
  return out;
}

TEST(Context, IdentityWindowAndUpdaterSettings) {
  AppContext c = build_context(embedded_assets());
  EXPECT_EQ(c.identity.product_name, "Lumara");
  EXPECT_EQ(c.identity.version, "1.0.3");
  EXPECT_EQ(c.identity.identifier, "com.orvanta.lumara");
  EXPECT_EQ(c.package.name, "app");
  const WindowConfig* w = find_window_config(c, "main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->url, "lumara-prototype.html");
  EXPECT_EQ(w->title, "Lumara");
  EXPECT_EQ(std::make_pair(w->width, w->height), std::make_pair(1360, 900));
  EXPECT_EQ(std::make_pair(w->min_width, w->min_height), std::make_pair(900, 640));
  EXPECT_FALSE(w->max_width || w->max_height);
  EXPECT_TRUE(w->center && w->visible && w->decorations && w->resizable);
  EXPECT_FALSE(w->incognito);
  EXPECT_EQ(find_window_config(c, "other"), nullptr);
  ASSERT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/Lumara/latest.json"));
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
  // The configuration must list five bundle icons.
  EXPECT_EQ(c.bundle_icons.size(), 5u);
}

TEST(Context, PublicKeyHasTheMinisignForm) {
  // The key does not depend on the assets, so an empty table is enough.
  AppContext c = build_context({});
  // 152 base64 characters decode to 114 bytes. That is a 56-byte comment line, '\n' at index 56, a
  // 56-character base64 key line at 57, and a final '\n'.
  ASSERT_EQ(c.updater.pubkey.size(), 152u);
  std::string file = base64_decode(c.updater.pubkey);
  ASSERT_EQ(file.size(), 114u);
  auto newline = file.find('\n');
  ASSERT_EQ(newline, 56u);
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key: "));
  std::string key_line = file.substr(57, 56);
  EXPECT_EQ(file.back(), '\n');
  std::string key = base64_decode(key_line);
  // The key line's 56 characters decode to 42 bytes in minisign's layout: the two-byte algorithm
  // tag "Ed", an 8-byte key id and a 32-byte Ed25519 key.
  ASSERT_EQ(key.size(), 42u);
  EXPECT_EQ(key.substr(0, 2), "Ed");
}

}  // namespace
}  // namespace lumara
