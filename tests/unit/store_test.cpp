// Saved searches and the key/value store on a real "searches.db".
#include <gtest/gtest.h>

#include <cstdio>

#include "app/sqlite.h"
#include "dispatch/dispatcher.h"
#include "support/test_app.h"

namespace lumara {
namespace {

using test::TestApp;

// Builds the argument text for search_save. Query and html have defaults, so tests that care only
// about the key and the creation time can leave them out.
std::string save_args(const std::string& key, const std::string& created,
                      const std::string& query = "q", const std::string& html = "<p>h</p>") {
  return nlohmann::json{{"key", key}, {"query", query}, {"created", created}, {"html", html}}
      .dump();
}

// An ISO-8601 moment n seconds after a fixed start; text order is time order.
std::string created_at(int n) {
  // The fields are zero-padded, so text order matches time order while n/3600 stays within two
  // digits. For example, n=9000 gives hours 2, minutes 150%60=30 and seconds 0, which prints as
  // "2026-01-01T02:30:00.000Z" (24 characters, well inside the 32-byte buffer).
  char buf[32];
  std::snprintf(buf, sizeof buf, "2026-01-01T%02d:%02d:%02d.000Z", n / 3600, (n / 60) % 60, n % 60);
  return buf;
}

// Counts the saved searches by parsing the array that search_list answers. It dereferences ok
// directly, so it is only meant for calls that succeed.
int row_count(TestApp& t) {
  auto list = t.call("search_list");
  return static_cast<int>(nlohmann::json::parse(*list.outcome.ok).size());
}

// A get answers the row without its key. Deleting a key that was never saved answers "null", the
// same as a real delete.
TEST(SearchStore, SaveGetListDeleteRoundTrip) {
  TestApp t;
  EXPECT_EQ(t.call("search_list").outcome.ok, "[]");
  EXPECT_EQ(
      t.call("search_save", save_args("k1", "2026-01-01T10:00:00.000Z", "Patience", "<b>x</b>"))
          .outcome.ok,
      "null");
  EXPECT_EQ(t.call("search_save", save_args("k2", "2026-01-02T10:00:00.000Z", "Mercy")).outcome.ok,
            "null");
  EXPECT_EQ(t.call("search_get", R"({"key":"k1"})").outcome.ok,
            R"({"query":"Patience","created":"2026-01-01T10:00:00.000Z","html":"<b>x</b>"})");
  // Newest first, and no html in the listing.
  EXPECT_EQ(t.call("search_list").outcome.ok,
            R"([{"key":"k2","query":"Mercy","created":"2026-01-02T10:00:00.000Z"},)"
            R"({"key":"k1","query":"Patience","created":"2026-01-01T10:00:00.000Z"}])");
  EXPECT_EQ(t.call("search_delete", R"({"key":"k1"})").outcome.ok, "null");
  // After a delete, get answers "null" rather than an error, the same as for an unknown key.
  EXPECT_EQ(t.call("search_get", R"({"key":"k1"})").outcome.ok, "null");
  EXPECT_EQ(t.call("search_delete", R"({"key":"never"})").outcome.ok, "null");
}

// The second save keeps the same key but changes query, created and html. The row count staying at
// 1 and the new values coming back show that the whole row was replaced.
TEST(SearchStore, SaveWithExistingKeyReplacesTheWholeRow) {
  TestApp t;
  t.call("search_save", save_args("k", "2026-01-01T00:00:00.000Z", "old", "old html"));
  t.call("search_save", save_args("k", "2026-02-01T00:00:00.000Z", "new", "new html"));
  EXPECT_EQ(row_count(t), 1);
  EXPECT_EQ(t.call("search_get", R"({"key":"k"})").outcome.ok,
            R"({"query":"new","created":"2026-02-01T00:00:00.000Z","html":"new html"})");
}

// Keys k0 to k499 are created at seconds 10 to 509, so k0 is the oldest and k499 is at "00:08:29".
TEST(SearchStore, KeepsTheNewest500) {
  TestApp t;
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(
        t.call("search_save", save_args("k" + std::to_string(i), created_at(i + 10))).outcome.ok,
        "null");
  }
  EXPECT_EQ(row_count(t), 500);

  // A 501st, newer than all: the oldest goes.
  t.call("search_save", save_args("newest", created_at(9000)));
  EXPECT_EQ(row_count(t), 500);
  EXPECT_EQ(t.call("search_get", R"({"key":"k0"})").outcome.ok, "null");
  EXPECT_NE(t.call("search_get", R"({"key":"newest"})").outcome.ok, "null");

  // One older than the 500 newest is written and pruned at once, and still answers null.
  auto old = t.call("search_save", save_args("ancient", created_at(0)));
  EXPECT_EQ(old.outcome.ok, "null");
  EXPECT_EQ(t.call("search_get", R"({"key":"ancient"})").outcome.ok, "null");
  EXPECT_EQ(row_count(t), 500);
}

// The second set on the same key overwrites the first. An empty value is kept as a real row, while
// a key that was never set answers "null".
TEST(KvStore, SetGetAllWithEmptyValuesAndUnknownKeys) {
  TestApp t;
  EXPECT_EQ(t.call("kv_all").outcome.ok, "[]");
  EXPECT_EQ(t.call("kv_get", R"({"key":"lumara_theme"})").outcome.ok, "null");
  EXPECT_EQ(t.call("kv_set", R"({"key":"lumara_theme","value":"light"})").outcome.ok, "null");
  EXPECT_EQ(t.call("kv_set", R"({"key":"lumara_theme","value":"dark"})").outcome.ok, "null");
  EXPECT_EQ(t.call("kv_set", R"({"key":"lumara_bookmarks","value":""})").outcome.ok, "null");
  EXPECT_EQ(t.call("kv_get", R"({"key":"lumara_theme"})").outcome.ok, R"("dark")");
  // Parsed as ordered_json, so the field order of the answer survives and the check below can see
  // that "key" comes first.
  auto all = nlohmann::ordered_json::parse(*t.call("kv_all").outcome.ok);
  ASSERT_EQ(all.size(), 2u);
  for (const auto& row : all) {
    EXPECT_EQ(row.begin().key(), "key");  // "key" comes before "value"
    if (row["key"] == "lumara_bookmarks") {
      EXPECT_EQ(row["value"], "");
    }
  }
  // Values are stored exactly, including JSON text and quotes.
  const std::string json_value = R"([{"s":2,"a":255,"note":"it's \"fine\""}])";
  // Building the arguments with nlohmann escapes the quotes inside json_value, so the store
  // receives it exactly as written.
  t.call("kv_set", nlohmann::json{{"key", "lumara_bm"}, {"value", json_value}}.dump());
  // kv_get answers the value as a JSON string, and parsing that string gives back the original
  // text for comparison.
  EXPECT_EQ(nlohmann::json::parse(*t.call("kv_get", R"({"key":"lumara_bm"})").outcome.ok),
            json_value);
}

// No data folder is given, so neither the search store nor the kv store has a connection. Every
// command rejects with the text of its own store.
TEST(Stores, UnavailableDatabaseAnswersItsText) {
  TestApp t(StatePaths{"/nonexistent/q.db", "/nonexistent/h.db", std::nullopt});
  for (const char* name : {"search_list"}) {
    EXPECT_EQ(t.call(name).outcome.err, "search DB unavailable");
  }
  EXPECT_EQ(t.call("search_get", R"({"key":"a"})").outcome.err, "search DB unavailable");
  EXPECT_EQ(t.call("search_delete", R"({"key":"a"})").outcome.err, "search DB unavailable");
  EXPECT_EQ(t.call("search_save", save_args("a", "b")).outcome.err, "search DB unavailable");
  EXPECT_EQ(t.call("kv_all").outcome.err, "kv DB unavailable");
  EXPECT_EQ(t.call("kv_get", R"({"key":"a"})").outcome.err, "kv DB unavailable");
  EXPECT_EQ(t.call("kv_set", R"({"key":"a","value":"b"})").outcome.err, "kv DB unavailable");
}

// The kv commands fail too, which shows that they check the search state's lock before they touch
// any connection.
TEST(Stores, PoisonedLockFailsEveryCommandFirst) {
  TestApp t;
  t.states->search.poisoned = true;
  EXPECT_EQ(t.call("search_list").outcome.err, "poisoned lock: another task failed inside");
  EXPECT_EQ(t.call("kv_all").outcome.err, "poisoned lock: another task failed inside");
  // The poisoning is reported even where the connection is absent.
  TestApp absent(StatePaths{"/x/q.db", "/x/h.db", std::nullopt});
  absent.states->search.poisoned = true;
  EXPECT_EQ(absent.call("kv_get", R"({"key":"k"})").outcome.err,
            "poisoned lock: another task failed inside");
}

TEST(Stores, ARowThatIsNotTextFailsTheRead) {
  TestApp t;
  // The rows are written straight into the same connection the kv and search commands use, with
  // blob literals placed in text columns.
  ASSERT_TRUE(execute_batch(t.states->search.conn.get(),
                            "INSERT INTO kv(key,value) VALUES('n', x'3432');"
                            "INSERT INTO search_cache VALUES('k','q',x'35','h');"));
  auto all = t.call("kv_all");
  ASSERT_TRUE(all.outcome.err);
  // Index 1 is the value column of kv. The engine's type error is passed through inside the
  // rejection text.
  EXPECT_NE(all.outcome.err->find("Invalid column type Blob at index: 1"), std::string::npos);
  EXPECT_TRUE(t.call("search_list").outcome.err);
  EXPECT_TRUE(t.call("kv_get", R"({"key":"n"})").outcome.err);
}

TEST(Stores, SqlErrorsPassTheEngineText) {
  TestApp t;
  // With the table gone, the command's error is the SQLite message unchanged.
  ASSERT_TRUE(execute_batch(t.states->search.conn.get(), "DROP TABLE kv;"));
  EXPECT_EQ(t.call("kv_all").outcome.err, "no such table: kv");
}

// Another process holding "searches.db": the store commands wait for it on their own queue, so
// the dispatcher returns at once and the event loop answers other commands meanwhile; once the
// lock goes they run in the order they were sent.
TEST(Stores, ACallUnderAForeignLockDoesNotHoldUpTheEventLoop) {
  // A second connection holds the file, so the store calls must queue. quran_ready is still
  // answered at once. After COMMIT, the queued calls run in the order they were sent, so "light"
  // wins over "dark".
  TestApp t;
  // A long busy time-out, so that however slow the machine, the calls wait for the release.
  sqlite3_busy_timeout(t.states->search.conn.get(), 60'000);
  auto other = open_database((t.dir.path() / "data" / "searches.db").string(),
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(other);
  // The exclusive transaction keeps the file held by the other connection until the COMMIT below.
  ASSERT_TRUE(execute_batch(other->get(), "BEGIN EXCLUSIVE;"));

  // Dispatches without waiting and returns the responder for later checks. A true result from
  // dispatch_command means the command was accepted.
  const auto send = [&](const std::string& name, const nlohmann::json& args) {
    auto responder = std::make_shared<test::RecordingResponder>();
    EXPECT_TRUE(dispatch_command(t.app(), Call{name, args, responder}));
    return responder;
  };
  auto first = send("kv_set", {{"key", "lumara_theme"}, {"value", "dark"}});
  auto second = send("kv_set", {{"key", "lumara_theme"}, {"value", "light"}});
  auto all = send("kv_all", nlohmann::json::object());
  auto saved = send("search_save", nlohmann::json::parse(save_args("k", created_at(1))));
  for (const auto& pending : {first, second, all, saved}) {
    // A count of zero answers means neither resolve nor reject has run yet.
    EXPECT_EQ(pending->outcome().answers, 0) << "answered while the file was held";
  }
  // An event-loop command is answered inside the dispatcher meanwhile.
  auto ready = send("quran_ready", nlohmann::json::object());
  // The default TestApp points at a Quran database that does not exist, so the answer is "false".
  EXPECT_EQ(ready->outcome().ok, "false");

  ASSERT_TRUE(execute_batch(other->get(), "COMMIT;"));
  EXPECT_EQ(first->wait().ok, "null");
  EXPECT_EQ(second->wait().ok, "null");
  // Only "light" is listed, which shows that the second kv_set ran after the first.
  EXPECT_EQ(all->wait().ok, R"([{"key":"lumara_theme","value":"light"}])");
  EXPECT_EQ(saved->wait().ok, "null");
  EXPECT_EQ(row_count(t), 1);
}

}  // namespace
}  // namespace lumara
