// Putting a new program in place of the old one, and starting it.
#include "update/installer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/test_app.h"

namespace lumara {
namespace {

using test::TempDir;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts the folder's entries, which lets the tests show that no temporary file was left beside
// the target.
size_t entries(const std::filesystem::path& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

unsigned permissions(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  // Masks st_mode down to the permission bits, including setuid, setgid and sticky, and drops the
  // file-type bits.
  return info.st_mode & 07777;
}

TEST(ReplaceExecutable, ReplacesTheFileKeepingItsPermissions) {
  TempDir dir;
  const auto program = dir.path() / "lumara";
  std::ofstream(program) << "old";
  ::chmod(program.c_str(), 0751);
  // A large body with every byte value, written in more than one go.
  std::string body;
  // Because 7 is odd, i*7 taken modulo 256 runs through all 256 byte values in every stretch of
  // 256 consecutive i.
  for (int i = 0; i < 3 * 1024 * 1024; ++i) body += static_cast<char>(i * 7);
  auto result = replace_executable(program, body);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_file(program), body);
  EXPECT_EQ(permissions(program), 0751u);
  // Only the program remains, so nothing was left beside it.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ReplaceExecutable, ARunningHolderOfTheOldFileKeepsItWhole) {
  TempDir dir;
  const auto program = dir.path() / "lumara";
  std::ofstream(program) << "old program";
  // The stream is opened before the replacement and still reads the old contents afterwards, so
  // the old file was not written over in place.
  std::ifstream held(program, std::ios::binary);  // what a running process still maps
  ASSERT_TRUE(replace_executable(program, "new program"));
  std::stringstream text;
  text << held.rdbuf();
  EXPECT_EQ(text.str(), "old program");
  EXPECT_EQ(read_file(program), "new program");
}

TEST(ReplaceExecutable, ANewFileIsExecutable) {
  TempDir dir;
  const auto program = dir.path() / "lumara";
  ASSERT_TRUE(replace_executable(program, "#!/bin/sh\n"));
  // The target did not exist before, and the new file gets mode 0755.
  EXPECT_EQ(permissions(program), 0755u);
}

TEST(ReplaceExecutable, FailuresLeaveTheFolderAsItWas) {
  TempDir dir;
  const auto folder_target = dir.path() / "a-folder";
  std::filesystem::create_directories(folder_target / "inside");
  // A folder as the target is refused, and its contents are left untouched.
  auto result = replace_executable(folder_target, "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), folder_target.string() + " is not a regular file");
  EXPECT_TRUE(std::filesystem::is_directory(folder_target / "inside"));

  auto missing = replace_executable(dir.path() / "no-such-folder" / "lumara", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "could not create the new program beside " +
                                 (dir.path() / "no-such-folder" / "lumara").string() +
                                 ": No such file or directory");
  // Only "a-folder" remains, so neither failure left a temporary file behind.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(RunningExecutable, IsThisTestProgram) {
  auto path = running_executable();
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(std::filesystem::equivalent(*path, "/proc/self/exe"));
}

TEST(ExecProgram, StartsTheGivenFileWithThisProcesssArguments) {
  TempDir dir;
  const auto program = dir.path() / "new-lumara";
  const auto out = dir.path() / "args.txt";
  // The script writes $0 and each of its arguments, each followed by "|", into args.txt.
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > '" << out.string() << "'\n";
  ::chmod(program.c_str(), 0755);

  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  std::string expected = program.string() + "|";
  std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  // /proc/self/cmdline holds NUL-terminated arguments, and this loop skips argv[0]. For example,
  // "a\0b\0" starts at 2, appends "b|", then reaches 4, which is the size, and stops.
  for (size_t start = raw.find('\0') + 1; start < raw.size(); start = raw.find('\0', start) + 1) {
    expected += raw.substr(start, raw.find('\0', start) - start) + "|";
  }

  // Forking keeps the test process alive, because a successful exec replaces the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    exec_program(program);
    ::_exit(99);  // only reached when the exec failed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(out), expected);
}

TEST(ExecProgram, FailureIsReported) {
  TempDir dir;
  const auto missing = dir.path() / "missing";
  // On failure, exec_program returns the error text instead of replacing the process.
  EXPECT_EQ(exec_program(missing),
            "could not start " + missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace lumara
