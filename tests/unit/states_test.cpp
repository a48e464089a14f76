// Opening the three databases at start-up, and the lock frame every database command uses.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/store.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::TempDir;
using test::TestApp;

TEST(SetupStates, StartsWithEveryHolderInPlace) {
  TempDir dir;
  auto states = open_shared_states(
      StatePaths{dir.path() / "no-quran.db", dir.path() / "no-hadith.db", dir.path() / "a/b/c"});
  EXPECT_FALSE(states->quran.conn);  // read-only: a missing file is never created
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-quran.db"));
  EXPECT_FALSE(states->hadith.conn);
  ASSERT_TRUE(states->search.conn);  // created with its missing parents
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "a/b/c/searches.db"));
  EXPECT_EQ(states->adhan_gen.value.load(), 0u);
  EXPECT_TRUE(states->close_to_tray.value.load());
}

TEST(SetupStates, ResourceDatabasesOpenReadOnly) {
  TempDir dir;
  {
    auto db =
        open_database((dir.path() / "q.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(db);
    ASSERT_TRUE(execute_batch(db->get(), "CREATE TABLE t(x);"));
  }
  auto conn = open_resource_database(dir.path() / "q.db");
  ASSERT_TRUE(conn);
  EXPECT_TRUE(sqlite3_db_readonly(conn.get(), "main"));
  auto write = execute_batch(conn.get(), "INSERT INTO t VALUES(1);");
  ASSERT_FALSE(write);
  EXPECT_EQ(write.error(), "attempt to write a readonly database");
}

TEST(SetupStates, AFileThatIsNotADatabaseStillOpensAsAResource) {
  TempDir dir;
  std::ofstream(dir.path() / "junk.db") << "this is not a database, just text that is long enough";
  EXPECT_TRUE(open_resource_database(dir.path() / "junk.db"));
}

TEST(SetupStates, SchemaFailureLeavesTheSearchHolderEmpty) {
  TempDir dir;
  std::ofstream(dir.path() / "searches.db") << std::string(4096, 'x');
  auto states = open_shared_states(StatePaths{"", "", dir.path()});
  EXPECT_FALSE(states->search.conn);
}

TEST(SetupStates, UnwritableDataFolderLeavesTheSearchHolderEmpty) {
  TempDir dir;
  std::ofstream(dir.path() / "file") << "a file where a folder should be";
  auto states = open_shared_states(StatePaths{"", "", dir.path() / "file" / "sub"});
  EXPECT_FALSE(states->search.conn);
}

TEST(SetupStates, ReopeningKeepsExistingData) {
  TempDir dir;
  {
    TestApp first(StatePaths{"", "", dir.path()});
    first.call("kv_set", R"({"key":"lumara_theme","value":"light"})");
    first.call("search_save",
               R"({"key":"k","query":"q","created":"2026-01-01T00:00:00.000Z","html":"h"})");
  }
  TestApp second(StatePaths{"", "", dir.path()});
  EXPECT_EQ(second.call("kv_get", R"({"key":"lumara_theme"})").outcome.ok, R"("light")");
  EXPECT_EQ(second.call("search_list").outcome.ok,
            R"([{"key":"k","query":"q","created":"2026-01-01T00:00:00.000Z"}])");
}

// Another process holding "searches.db" through start-up must not cost the run its settings: the
// store opens on a later command once the lock is gone, no more often than its interval, and
// the log says what happened.
TEST(SetupStates, SearchDbLockedAtStartUpOpensOnceTheLockIsGone) {
  TempDir dir;
  auto other = open_database((dir.path() / "searches.db").string(),
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(other);
  ASSERT_TRUE(execute_batch(other->get(), "BEGIN EXCLUSIVE;"));

  ::testing::internal::CaptureStderr();
  TestApp t(StatePaths{"", "", dir.path()});  // waits out the busy time-out
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lumara: searches.db could not be opened: database is locked; saved searches and "
            "settings will try again\n");
  EXPECT_FALSE(t.states->search.conn);
  ASSERT_TRUE(t.states->search.reopen);

  // Due now, still held: the try fails, and the same reason is not logged twice.
  t.states->search.reopen->interval = std::chrono::hours(1);
  t.states->search.reopen->next_attempt = {};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.call("kv_set", R"({"key":"lumara_theme","value":"light"})").outcome.err,
            "kv DB unavailable");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // Released, but the interval has not passed: nothing is tried yet.
  ASSERT_TRUE(execute_batch(other->get(), "COMMIT;"));
  EXPECT_EQ(t.call("search_list").outcome.err, "search DB unavailable");
  EXPECT_FALSE(t.states->search.conn);

  // The next try opens it; the store works from then on and keeps what it is given.
  t.states->search.reopen->next_attempt = {};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(t.call("kv_set", R"({"key":"lumara_theme","value":"light"})").outcome.ok, "null");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "lumara: searches.db is open again; saved searches and settings are kept from now "
            "on\n");
  EXPECT_FALSE(t.states->search.reopen);
  EXPECT_EQ(t.call("kv_all").outcome.ok, R"([{"key":"lumara_theme","value":"light"}])");
  other->reset();
  TestApp next_run(StatePaths{"", "", dir.path()});
  EXPECT_EQ(next_run.call("kv_get", R"({"key":"lumara_theme"})").outcome.ok, R"("light")");
}

TEST(SetupStates, SchemaTextIsExact) {
  EXPECT_EQ(std::string(kSearchSchema).size(), 275u);
}

TEST(WithDb, AnExceptionPoisonsTheLockAndLaterCallsSeeIt) {
  TestApp t;
  auto body = [](sqlite3*) -> std::expected<int, std::string> { throw std::runtime_error("boom"); };
  EXPECT_THROW(with_db(t.states->search, "search DB unavailable", body), std::runtime_error);
  EXPECT_TRUE(t.states->search.poisoned);
  EXPECT_EQ(t.call("kv_all").outcome.err, "poisoned lock: another task failed inside");
  // Other holders are untouched.
  EXPECT_FALSE(t.states->quran.poisoned);
}

}  // namespace
}  // namespace lumara
