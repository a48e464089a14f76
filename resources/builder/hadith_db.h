#pragma once
// Writes the hadith resource database: collections, every imported hadith with its grades, the
// surfaceable (sahih) subset the host reads, and its full-text index of normalised Arabic.

#include <expected>
#include <string>
#include <vector>

#include "hadith_sources.h"

namespace lumara::builder {

// The text indexed for one hadith: its Arabic through the host's own normalisation and word
// splitting (article rule included), pieces joined by single blanks. The host's prefix queries
// are built the same way, so they find exactly these words.
std::string hadith_index_text(std::string_view text_ar);

// Creates the database file at `path` (replacing any file there) and fills it.
std::expected<void, std::string> write_hadith_db(const std::string& path,
                                                 const std::vector<HadithRecord>& records);

}  // namespace lumara::builder
