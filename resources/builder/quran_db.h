#pragma once
// Writes the Quran resource database: verses, the three translation editions and the full-text
// index that the host's Quran search reads.

#include <expected>
#include <string>
#include <vector>

#include "quran_sources.h"

namespace lumara::builder {

struct QuranContent {
  std::vector<QuranVerse> verses;
  // Index-aligned with `verses`, one text per verse.
  std::vector<std::string> brenwick;  // classic English (default edition)
  std::vector<std::string> dovrel;    // modern English
  std::vector<std::string> kasmandi;  // Urdu
};

// Creates the database file at `path` (replacing any file there) and fills it.
std::expected<void, std::string> write_quran_db(const std::string& path,
                                                const QuranContent& content);

}  // namespace lumara::builder
