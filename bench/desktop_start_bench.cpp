// Start-up of the desktop program: the time from exec to the page's first command reaching the
// host, and the memory of the program's processes (the program and its web processes) with the
// page loaded. Needs a display and a session bus; run it through bench/run-desktop-bench.sh.
//
// The test build's page calls set_autostart first, so the appearance of the launch-at-login entry
// marks the moment its first command reached the host. The shipped page's first calls leave no
// file behind; kv_all, the restore of its settings and one of its first few calls, reads
// "searches.db". Setup reads that file too, in one burst a moment after exec; the first read after
// a quiet spell marks kv_all's arrival: an upper bound of the first command.
//
// first_content_ms: exec → the first frame of the window with content in it (text, lines), read
// from the screen by the first-paint probe; blank_max_luma: the lightest blank frame before it
// (0..255), which shows a light flash.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Profile {
  fs::path home;
  fs::path autostart_dir() const { return home / ".config/autostart"; }
};

Profile make_profile(const std::string& name) {
  Profile p{fs::temp_directory_path() /
            ("lumara-bench-" + std::to_string(::getpid()) + "-" + name)};
  fs::remove_all(p.home);
  fs::create_directories(p.autostart_dir());
  fs::create_directories(p.home / ".local/share");
  fs::create_directories(p.home / ".cache");
  return p;
}

pid_t start(const std::string& program, const Profile& profile) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (entry.starts_with("HOME=") || entry.starts_with("XDG_CONFIG_HOME=") ||
        entry.starts_with("XDG_DATA_HOME=") || entry.starts_with("XDG_CACHE_HOME=")) {
      continue;
    }
    env_text.emplace_back(entry);
  }
  env_text.push_back("HOME=" + profile.home.string());
  env_text.push_back("XDG_CONFIG_HOME=" + (profile.home / ".config").string());
  env_text.push_back("XDG_DATA_HOME=" + (profile.home / ".local/share").string());
  env_text.push_back("XDG_CACHE_HOME=" + (profile.home / ".cache").string());
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

enum class Marker { AutostartEntry, SearchDatabaseRead };

// Waits for an inotify event on `fd` whose name is `name`, or, when `file` is given, for that file
// to exist. With `quiet` above zero, only an event that follows at least one earlier event after a
// spell of that length counts.
bool wait_for_event(int inotify_fd, const std::string& name, const fs::path& file,
                    std::chrono::milliseconds quiet, std::chrono::seconds limit) {
  std::optional<Clock::time_point> last;
  const auto until = Clock::now() + limit;
  alignas(inotify_event) char buffer[4096];
  while (Clock::now() < until) {
    if (!file.empty() && fs::exists(file)) return true;
    pollfd pfd{inotify_fd, POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (::poll(&pfd, 1, std::max(left, 1)) > 0) {
      ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      for (ssize_t off = 0; off < n;) {
        auto* event = reinterpret_cast<inotify_event*>(buffer + off);
        if (event->len && name == event->name) {
          const auto now = Clock::now();
          if (quiet.count() == 0 || (last && now - *last >= quiet)) return true;
          last = now;
        }
        off += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  return !file.empty() && fs::exists(file);
}

// The process and every descendant (the web and network processes).
std::vector<pid_t> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& dir : fs::directory_iterator("/proc")) {
    std::string name = dir.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(dir.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    pid_t parent;
    rest >> state >> parent;
    children.emplace(parent, std::stoi(name));
  }
  std::vector<pid_t> tree{root};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [begin, end] = children.equal_range(tree[i]);
    for (auto it = begin; it != end; ++it) tree.push_back(it->second);
  }
  return tree;
}

// Kilobytes of `field` ("Pss:", "Rss:") summed over the processes.
double memory_kb(const std::vector<pid_t>& pids, const std::string& field) {
  double total = 0;
  for (pid_t pid : pids) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
      if (line.starts_with(field)) total += std::stod(line.substr(field.size()));
    }
  }
  return total;
}

// The first-paint probe, watching the display for the program's window.
struct Probe {
  FILE* out = nullptr;
  explicit Probe() : out(::popen(LUMARA_FIRST_PAINT_PROBE " 120", "re")) {
    char line[256];
    if (out && !std::fgets(line, sizeof line, out)) close();  // "ready"
  }
  ~Probe() { close(); }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  void close() {
    if (out) ::pclose(out);
    out = nullptr;
  }
  // Reads the findings up to the first content: its CLOCK_MONOTONIC time and the lightest blank.
  std::optional<std::pair<long long, double>> content() {
    char line[256];
    double luma = 0;
    while (out && std::fgets(line, sizeof line, out)) {
      long long ns = 0;
      double value = 0;
      if (std::sscanf(line, "blank-max-luma %lf", &value) == 1) luma = value;
      if (std::sscanf(line, "content %lld", &ns) == 1) return std::make_pair(ns, luma);
    }
    return std::nullopt;
  }
};

void stop(pid_t pid) {
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// One start per iteration. `fresh_profile`: a new, empty profile each time (the first start after
// installation); otherwise one profile reused (later starts).
void program_start(benchmark::State& state, const std::string& program, bool fresh_profile,
                   Marker marker) {
  if (program.empty()) {
    state.SkipWithError("the real page is not part of this build");
    return;
  }
  if (!fs::exists(program)) {
    state.SkipWithError("program not built");
    return;
  }
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("needs a display: run bench/run-desktop-bench.sh");
    return;
  }
  Profile shared = make_profile("shared");
  double pss = 0;
  double rss = 0;
  double first_content_ms = 0;
  double blank_max_luma = 0;
  int contents = 0;
  int processes = 0;
  int round = 0;
  for (auto _ : state) {
    Profile profile = fresh_profile ? make_profile("fresh" + std::to_string(round++)) : shared;
    const fs::path entry = profile.autostart_dir() / "com.orvanta.lumara.desktop";
    fs::remove(entry);
    const fs::path data_dir = profile.home / ".local/share/com.orvanta.lumara";
    fs::create_directories(data_dir);
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (marker == Marker::AutostartEntry) {
      inotify_add_watch(fd, profile.autostart_dir().c_str(), IN_MOVED_TO | IN_CREATE);
    } else {
      inotify_add_watch(fd, data_dir.c_str(), IN_ACCESS);
    }

    Probe probe;
    auto begin = Clock::now();
    pid_t pid = start(program, profile);
    bool reached =
        pid > 0 && (marker == Marker::AutostartEntry
                        ? wait_for_event(fd, entry.filename(), entry, {}, std::chrono::seconds(120))
                        : wait_for_event(fd, "searches.db", {}, std::chrono::milliseconds(150),
                                         std::chrono::seconds(120)));
    auto elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    ::close(fd);
    if (!reached) {
      if (pid > 0) stop(pid);
      state.SkipWithError("the page's first command never reached the host");
      break;
    }
    state.SetIterationTime(elapsed);

    state.PauseTiming();
    if (auto content = probe.content()) {
      const auto exec_ns =
          std::chrono::duration_cast<std::chrono::nanoseconds>(begin.time_since_epoch()).count();
      first_content_ms += static_cast<double>(content->first - exec_ns) / 1e6;
      blank_max_luma = std::max(blank_max_luma, content->second);
      ++contents;
    }
    probe.close();
    std::this_thread::sleep_for(std::chrono::seconds(4));  // let the page settle
    auto tree = process_tree(pid);
    pss += memory_kb(tree, "Pss:");
    rss += memory_kb(tree, "Rss:");
    processes = static_cast<int>(tree.size());
    stop(pid);
    if (fresh_profile) fs::remove_all(profile.home);
    state.ResumeTiming();
  }
  fs::remove_all(shared.home);
  if (state.iterations() > 0) {
    state.counters["pss_MiB"] = pss / 1024.0 / static_cast<double>(state.iterations());
    state.counters["rss_MiB"] = rss / 1024.0 / static_cast<double>(state.iterations());
    state.counters["processes"] = processes;
    if (contents > 0) {
      state.counters["first_content_ms"] = first_content_ms / contents;
      state.counters["blank_max_luma"] = blank_max_luma;
    }
  }
}

}  // namespace

BENCHMARK_CAPTURE(program_start, testpage_fresh_profile, LUMARA_TESTPAGE_PROGRAM, true,
                  Marker::AutostartEntry)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(program_start, testpage_warm_profile, LUMARA_TESTPAGE_PROGRAM, false,
                  Marker::AutostartEntry)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(program_start, shipped_fresh_profile, LUMARA_SHIPPED_PROGRAM, true,
                  Marker::SearchDatabaseRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(program_start, shipped_warm_profile, LUMARA_SHIPPED_PROGRAM, false,
                  Marker::SearchDatabaseRead)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
