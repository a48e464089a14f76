// The page's files, embedded in the program as brotli streams and decompressed when served.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumara {

struct AssetEntry {
  std::string_view path;  // the served path, with a leading "/"
  const unsigned char* data;
  std::size_t size;  // bytes of the brotli stream

  std::span<const unsigned char> stream() const { return {data, size}; }
};

// Every embedded asset, sorted by path.
std::span<const AssetEntry> embedded_assets();

// The entry stored under exactly `path`, or none.
const AssetEntry* find_asset(std::span<const AssetEntry> table, std::string_view path);

// The serving rule: the path itself, then the path with ".html" appended, then "/index.html";
// the root is "/index.html".
const AssetEntry* resolve_asset(std::span<const AssetEntry> table, std::string_view path);

// Decodes one complete brotli stream.
std::expected<std::vector<std::uint8_t>, std::string> decompress_brotli(
    std::span<const unsigned char> stream);

// The content type served for a path, by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace lumara
