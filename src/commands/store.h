// Saved AI readings and the page's mirrored settings, kept in "searches.db".
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_states.h"

namespace lumara {

// Run once after opening "searches.db"; every statement is conditional, so data is kept.
inline constexpr const char* kSearchSchema =
    "CREATE TABLE IF NOT EXISTS search_cache(key TEXT PRIMARY KEY, query TEXT NOT NULL, created "
    "TEXT NOT NULL, html TEXT NOT NULL);CREATE INDEX IF NOT EXISTS idx_search_created ON "
    "search_cache(created DESC);CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT "
    "NULL);";

inline constexpr int kSearchCacheLimit = 500;

// One row of search_list: the key, the query and its created text, without the html.
struct SearchSummary {
  std::string key;
  std::string query;
  std::string created;
};

// The row search_get returns for a key; the key itself is left out because the caller already has
// it.
struct SearchEntry {
  std::string query;
  std::string created;
  std::string html;
};

struct KvPair {
  std::string key;
  std::string value;
};

// Replaces any row with the same key, then trims the cache to the 500 rows with the highest
// created text.
std::expected<void, std::string> search_save(SearchDb& db, const std::string& key,
                                             const std::string& query, const std::string& created,
                                             const std::string& html);
// An unknown key gives an empty optional, not an error.
std::expected<std::optional<SearchEntry>, std::string> search_get(SearchDb& db,
                                                                  const std::string& key);
std::expected<std::vector<SearchSummary>, std::string> search_list(SearchDb& db);
// Succeeds even when the key does not exist.
std::expected<void, std::string> search_delete(SearchDb& db, const std::string& key);

std::expected<void, std::string> kv_set(SearchDb& db, const std::string& key,
                                        const std::string& value);
// Absent keys give an empty optional; only database failures are errors.
std::expected<std::optional<std::string>, std::string> kv_get(SearchDb& db, const std::string& key);
std::expected<std::vector<KvPair>, std::string> kv_all(SearchDb& db);

// Writers with the fixed key order of each record.
std::string write_search_summaries(const std::vector<SearchSummary>& list);
// Writes null for an empty optional.
std::string write_search_entry(const std::optional<SearchEntry>& entry);
std::string write_kv_pairs(const std::vector<KvPair>& list);

}  // namespace lumara
