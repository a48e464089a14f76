// Putting a verified update in place of the running program, and starting it.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace lumara {

// Replaces `target` with `contents` so that the path always holds a whole program, old or new:
// the bytes go to a new file in the same folder, are flushed to disk with the old file's
// permission bits (0755 when there is no old file), and the new file is then renamed over the
// old one. On failure the old file is untouched and the new one is removed.
std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::string_view contents);

// The file this process runs from.
std::expected<std::filesystem::path, std::string> running_executable();

// Replaces this process by `executable`, passing on this process's own arguments. Returns only
// when that fails, with the reason.
std::string exec_program(const std::filesystem::path& executable);

}  // namespace lumara
