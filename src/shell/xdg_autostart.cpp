/*
 * Builds, writes, reads and removes a freedesktop autostart entry. autostart_entry_text assembles
 * the file text, escaping each Exec argument through exec_argument. write_autostart_entry writes
 * that text to a ".tmp" sibling, fsyncs it and renames it over the entry. autostart_entry_enabled
 * reads only the [Desktop Entry] group for keys that switch the entry off. Failures come back as
 * text naming the file.
 */
#include "shell/xdg_autostart.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace lumara {

namespace {

// Lead bytes 0x80 to 0xC1 and 0xF5 and above are rejected. Each accepted lead must be followed by
// its count of 10xxxxxx continuation bytes.
bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (c < 0x80) {
      extra = 0;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // The bytes left, counting the lead, must exceed `extra`; for example, a lead 0xE2 with only
    // one byte after it fails.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Characters that make an Exec argument need quotes.
bool needs_quotes(std::string_view arg) {
  // An empty argument is quoted, so it becomes "" rather than vanishing from the Exec line.
  if (arg.empty()) return true;
  for (char c : arg) {
    if (std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr) return true;
  }
  return false;
}

std::string trim(std::string_view text) {
  // Carriage returns are trimmed too, so files with CRLF line ends compare the same.
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string system_error_text(const std::string& what, const std::filesystem::path& file,
                              int error) {
  // For example: "cannot write /c/autostart/x.desktop.tmp: Permission denied".
  return what + " " + file.string() + ": " + std::strerror(error);
}

}  // namespace

std::filesystem::path autostart_entry_file(const std::filesystem::path& config_dir,
                                           std::string_view app_id) {
  // For example, "/c" and "org.ex" give "/c/autostart/org.ex.desktop".
  return config_dir / "autostart" / (std::string(app_id) + ".desktop");
}

std::string exec_argument(std::string_view arg) {
  // First the Exec rules (quotes, with " ` $ \ escaped inside them, and %% for a literal %), then
  // the string-value rules of the file (\\ for a backslash, \n \t \r for control characters).
  std::string exec;
  bool quoted = needs_quotes(arg);
  if (quoted) exec += '"';
  for (char c : arg) {
    if (c == '%') {
      // A percent sign is doubled whether or not the argument is quoted.
      exec += "%%";
    } else if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      exec += '\\';
      exec += c;
    } else {
      exec += c;
    }
  }
  if (quoted) exec += '"';
  // Trace for the argument a b\c: the quoting pass gives "a b\\c" with the quotes, and this pass
  // doubles each backslash, giving "a b\\\\c".
  std::string value;
  for (char c : exec) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::expected<std::string, std::string> autostart_entry_text(const AutostartEntry& entry) {
  std::string exe = entry.executable.string();
  // The path must be valid UTF-8 because it goes into the file text unchanged apart from escaping.
  if (exe.empty()) return std::unexpected(std::string("the program's path is unknown"));
  if (!valid_utf8(exe)) {
    return std::unexpected("the program's path is not valid UTF-8: " + exe);
  }
  std::string exec = exec_argument(exe);
  for (const auto& arg : entry.args) exec += " " + exec_argument(arg);
  // The name is inserted as it stands, with no escaping.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" +
         entry.name +
         "\n"
         "Exec=" +
         exec +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

std::expected<bool, std::string> autostart_entry_enabled(const std::filesystem::path& file) {
  std::error_code error;
  auto status = std::filesystem::status(file, error);
  if (error) {
    // A missing file means disabled, not an error.
    if (error == std::errc::no_such_file_or_directory) return false;
    return std::unexpected("cannot read " + file.string() + ": " + error.message());
  }
  // A directory or other non-regular file also counts as disabled.
  if (!std::filesystem::is_regular_file(status)) return false;
  std::ifstream in(file);
  if (!in) return std::unexpected("cannot read " + file.string());
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    std::string text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (text[0] == '[') {
      // Keys count only inside [Desktop Entry]; any later group turns matching off until that
      // header appears again.
      in_main_group = text == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(std::string_view(text).substr(0, eq));
    std::string value = trim(std::string_view(text).substr(eq + 1));
    // Values are compared exactly after trimming. Any other value, or a file without these keys,
    // leaves the entry enabled.
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

std::expected<void, std::string> write_autostart_entry(const AutostartEntry& entry) {
  auto text = autostart_entry_text(entry);
  if (!text) return std::unexpected(text.error());
  std::error_code error;
  // This succeeds when the folder already exists.
  std::filesystem::create_directories(entry.file.parent_path(), error);
  if (error) {
    return std::unexpected("cannot create " + entry.file.parent_path().string() + ": " +
                           error.message());
  }
  std::filesystem::path temp = entry.file;
  temp += ".tmp";
  // O_TRUNC clears any temporary file left behind by an earlier failed write.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error_text("cannot write", temp, errno));
  std::string_view rest = *text;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0) {
      // An interrupted write is retried; a partial write advances `rest` and the loop writes the
      // remainder.
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return std::unexpected(system_error_text("cannot write", temp, saved));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // fsync runs before the rename so the renamed file already holds its data. errno is saved
  // because unlink may overwrite it. On any failure, the old entry stays as it was.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    return std::unexpected(system_error_text("cannot write", temp, saved));
  }
  // The temporary file sits beside the target in the same folder, so rename replaces the entry in
  // a single step.
  if (::rename(temp.c_str(), entry.file.c_str()) != 0) {
    int saved = errno;
    ::unlink(temp.c_str());
    return std::unexpected(system_error_text("cannot write", entry.file, saved));
  }
  return {};
}

std::expected<void, std::string> remove_autostart_entry(const std::filesystem::path& file) {
  // ENOENT counts as success, so removing twice is not an error.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(system_error_text("cannot remove", file, errno));
  }
  return {};
}

}  // namespace lumara
