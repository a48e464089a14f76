/*
 * Installs a downloaded program over the running one and restarts into it, using POSIX calls and
 * Linux /proc files. replace_executable writes to a temporary file beside the target. Its
 * PendingFile guard removes that file on every early return until the rename succeeds.
 * running_executable finds the path to replace, and exec_program relaunches with the same
 * arguments.
 */
#include "update/installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumara {

namespace {

std::string system_error(int code) {
  return std::strerror(code);
}

// Closes the descriptor and removes the half-made file unless it was renamed into place.
class PendingFile {
 public:
  // Owns the descriptor from mkostemp and the file name that mkostemp filled in.
  PendingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the descriptor, reporting the error a late write-back may surface only here.
  bool close() {
    // The field is cleared before closing, so the destructor never closes the same descriptor a
    // second time.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void keep() { kept_ = true; }

 private:
  int fd_;
  std::string path_;
  bool kept_ = false;
};

// write may store fewer bytes than asked, so the rest is written again. An interrupted call is
// retried, and any other error fails.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Makes the rename itself durable; the new program is in place whether or not this succeeds.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::string_view contents) {
  mode_t mode = 0755;
  struct stat old_file {};
  if (::stat(target.c_str(), &old_file) == 0) {
    if (!S_ISREG(old_file.st_mode)) {
      return std::unexpected(target.string() + " is not a regular file");
    }
    // Only the permission bits are carried over: st_mode 0100755 gives 0755.
    mode = old_file.st_mode & 0777;
  } else if (const int code = errno; code != ENOENT) {
    return std::unexpected("could not inspect " + target.string() + ": " + system_error(code));
  }

  const std::filesystem::path folder = target.parent_path();
  // The temporary file sits in the target's folder, so the rename stays within one file system.
  // For example, /opt/app/lumara gives /opt/app/.lumara.update-XXXXXX.
  std::string pattern = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
  // mkostemp replaces the six X's in place, so pattern then holds the real name that the guard
  // later removes or renames.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    return std::unexpected("could not create the new program beside " + target.string() + ": " +
                           system_error(code));
  }
  PendingFile file(fd, pattern);
  auto failed = [&](const char* step) {
    // errno is read first, before building the message can change it.
    const int code = errno;
    return std::unexpected(std::string("could not ") + step + " " + file.path() + ": " +
                           system_error(code));
  };
  if (!write_all(file.fd(), contents)) return failed("write");
  if (::fchmod(file.fd(), mode) != 0) return failed("set the permissions of");
  // The bytes and the mode reach the disk before the file takes the target's name.
  if (::fsync(file.fd()) != 0) return failed("flush");
  if (!file.close()) return failed("close");
  if (::rename(file.path().c_str(), target.c_str()) != 0) {
    const int code = errno;
    return std::unexpected("could not replace " + target.string() + ": " + system_error(code));
  }
  // After the rename the temporary name is gone, so the guard stops removing it.
  file.keep();
  // A bare file name has an empty parent, which means the current folder.
  sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
  return {};
}

std::expected<std::filesystem::path, std::string> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("could not find the running program: " + error.message());
  // The link names a file that has since been deleted or replaced: there is nothing to update.
  if (path.string().ends_with(" (deleted)")) {
    return std::unexpected("the running program's file was removed: " + path.string());
  }
  return path;
}

std::string exec_program(const std::filesystem::path& executable) {
  std::vector<std::string> args;
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(cmdline)),
                        std::istreambuf_iterator<char>());
  // /proc/self/cmdline ends each argument with a NUL, so "app\0-v\0" gives ["app", "-v"]. A last
  // argument without a NUL is still taken.
  for (size_t start = 0; start < raw.size();) {
    const size_t end = raw.find('\0', start);
    args.push_back(raw.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (args.empty()) args.emplace_back();
  // The first argument becomes the new file's path. An empty list first gets one entry to hold it.
  args[0] = executable.string();

  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  const int code = errno;
  return "could not start " + executable.string() + ": " + system_error(code);
}

}  // namespace lumara
