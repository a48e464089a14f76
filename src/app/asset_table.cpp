/*
 * Finds embedded page assets in a table sorted by path, falls back to the page's index for unknown
 * paths, decodes an entry's brotli stream into bytes, and picks a content type from the path's
 * extension. resolve_asset is built on find_asset's binary search, so the table must stay sorted
 * by path for either to work.
 */
#include "app/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace lumara {

const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view path) {
  // lower_bound gives the first entry not below `path` in byte order, so the equality check is
  // still needed: looking up "/app" can land on "/app.js".
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

const AssetEntry* resolve_asset(std::span<const AssetEntry> table, std::string_view path) {
  // Example: "/about" misses, then "/about.html" is tried, then "/index.html"; null only when the
  // table has no "/index.html" at all.
  if (path.empty() || path == "/") return find_asset(table, "/index.html");
  if (const auto* hit = find_asset(table, path)) return hit;
  if (const auto* hit = find_asset(table, std::string(path) + ".html")) return hit;
  return find_asset(table, "/index.html");
}

std::expected<std::vector<std::uint8_t>, std::string> decompress_brotli(
    std::span<const unsigned char> stream) {
  // The deleter frees the decoder on every return path, including the error ones.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::unexpected(std::string("brotli: out of memory"));
  std::vector<std::uint8_t> out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    // Bytes written this round are kept before the result is checked, because the final successful
    // call may also have produced output.
    out.insert(out.end(), buffer, next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    // The buffer filled up; the next round drains into it again, with the input position carried
    // over.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole stream was handed over at once, so a need for more input means it ended early.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return std::unexpected(std::string("brotli: truncated stream"));
    }
    return std::unexpected(std::string("brotli: ") +
                           BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

std::string_view content_type_for(std::string_view path) {
  auto ends_with = [&](std::string_view suffix) { return path.ends_with(suffix); };
  // Suffixes are matched case-sensitively and in this order, so "x.JS" gets
  // "application/octet-stream".
  if (ends_with(".html")) return "text/html";
  if (ends_with(".js") || ends_with(".mjs")) return "text/javascript";
  if (ends_with(".css")) return "text/css";
  if (ends_with(".png")) return "image/png";
  if (ends_with(".jpg") || ends_with(".jpeg")) return "image/jpeg";
  if (ends_with(".mp3")) return "audio/mpeg";
  if (ends_with(".svg")) return "image/svg+xml";
  if (ends_with(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace lumara
