/*
 * Exercises the settings store through get_config, merge_config and the account functions, then
 * checks the raw SQLite columns and file bytes behind them. Fixture tests save a JSON object and
 * compare the merged view that get_config returns, or read the same file by path through RawDb.
 * General settings come from the config table, while url, api_key, default activity and the
 * subtasks flag come from the accounts row that active_account_id names. Account keys are sealed
 * with a master key kept outside the data folder, so later tests damage or remove that key, and
 * the last ones call the keyring directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "database/settings.h"
#include "platform/keyring.h"
#include "support/store_support.h"

namespace tabrivo {
namespace {

using json = nlohmann::json;
using test::RawDb;
using test::StoreHome;

// The whole object a new store must return, compared key for key, so a setting added to get_config
// has to be added here too.
const json kFreshSettings = json::parse(R"({
  "active_account_id": null, "api_key": null, "daily_goal": 8.0, "default_activity_id": null,
  "font_size": "normal", "language": "es", "last_nav_stack": [], "last_project_id": null,
  "show_subtasks_in_tabrivo": false, "theme": "light", "timer_reminder_minutes": 60,
  "timer_rounding_minutes": 0, "url": null, "weekly_goal": 40.0,
  "working_days": {"0": 0, "1": 8, "2": 8, "3": 8, "4": 8, "5": 8, "6": 0}
})");

class Settings : public ::testing::Test {
 protected:
  json read() { return test::value_or_failure(get_config(db.conn()), json()); }
  // ASSERT_TRUE returns from this helper alone. After a failed merge the failure is recorded, but
  // the calling test carries on with its next line.
  void save(const json& data) {
    Status st = merge_config(db.conn(), data);
    ASSERT_TRUE(st.ok()) << st.error();
  }
  // Ids in these tests start at 1, so the -1 given for a failure cannot pass for an expected id.
  std::int64_t add(const std::string& name, const std::string& url, const std::string& key) {
    return test::value_or_failure(add_account(db.conn(), name, url, key), std::int64_t{-1});
  }
  // The accounts as stored, keys in their stored form.
  std::vector<std::vector<std::string>> account_rows() {
    RawDb raw(home.db_path());
    // Tests address these columns by position, for example 1 for name, 3 for api_key and 5 for the
    // subtasks flag, so the order here must not change.
    return raw.rows(
        "SELECT id, name, url, api_key, default_activity_id, show_subtasks_in_tabrivo FROM accounts ORDER BY "
        "id");
  }

  // Must stay above db: members are initialised in order of declaration, and db is opened from
  // home. Destruction runs the other way, so the database goes before its home.
  StoreHome home;
  Database db = home.open();
};

TEST_F(Settings, FreshStore) {
  json s = read();
  // This comparison treats 8 and 8.0 as equal, so it cannot tell an integer goal from a float. The
  // text comparison that follows can.
  EXPECT_EQ(s, kFreshSettings);
  // Goals are floats even when the stored value is a whole number.
  EXPECT_EQ(s.dump(),
            R"({"active_account_id":null,"api_key":null,"daily_goal":8.0,"default_activity_id":null,)"
            R"("font_size":"normal","language":"es","last_nav_stack":[],"last_project_id":null,)"
            R"("show_subtasks_in_tabrivo":false,"theme":"light","timer_reminder_minutes":60,)"
            R"("timer_rounding_minutes":0,"url":null,"weekly_goal":40.0,)"
            R"("working_days":{"0":0,"1":8,"2":8,"3":8,"4":8,"5":8,"6":0}})");
}

TEST_F(Settings, ASaveChangesOnlyTheKeysItCarries) {
  save({{"theme", "dark"}});
  json expected = kFreshSettings;
  expected["theme"] = "dark";
  EXPECT_EQ(read(), expected);
  // The default week is written back in key order.
  EXPECT_EQ(RawDb(home.db_path()).one("SELECT working_days FROM config"),
            R"({"0":0,"1":8,"2":8,"3":8,"4":8,"5":8,"6":0})");
}

TEST_F(Settings, ValuesOfTheWrongKindLeaveTheirColumn) {
  // Each value is near to the right one but of another JSON type: "40" is text, 30.0 and 2.0 are
  // floats where integers belong. The merge neither converts them nor fails; it skips them.
  save({{"language", 5},
        {"weekly_goal", "40"},
        {"timer_reminder_minutes", 30.0},
        {"last_project_id", "7"},
        {"active_account_id", 2.0},
        {"font_size", nullptr}});
  EXPECT_EQ(read(), kFreshSettings);
  // A null from read() could also come from a stored value that is unreadable. Asking SQLite for
  // the type shows that 2.0 never reached the column.
  EXPECT_EQ(RawDb(home.db_path()).one("SELECT typeof(active_account_id) FROM config"), "null");
}

TEST_F(Settings, AcceptedKinds) {
  // An integer is accepted for a float goal, although a float is refused for an integer setting in
  // the test above.
  save({{"weekly_goal", 37.5},
        {"daily_goal", 7},
        {"last_project_id", 12},
        {"timer_rounding_minutes", 15},
        {"last_nav_stack", json::array({{{"id", 3}, {"subject", "Parent"}}})},
        {"working_days", {{"1", 4}, {"0", 0}}},
        {"unknown_key", "carried and ignored"}});
  json s = read();
  EXPECT_EQ(s["weekly_goal"], 37.5);
  // Compared as text because 7 and 7.0 are equal as JSON numbers.
  EXPECT_EQ(s["daily_goal"].dump(), "7.0");
  EXPECT_EQ(s["last_project_id"], 12);
  EXPECT_EQ(s["timer_rounding_minutes"], 15);
  EXPECT_EQ(s["last_nav_stack"], json::parse(R"([{"id":3,"subject":"Parent"}])"));
  // The object replaces the whole week instead of merging into it: days 2 to 6 are gone, not back
  // at their defaults.
  EXPECT_EQ(s["working_days"], json::parse(R"({"0":0,"1":4})"));
  EXPECT_FALSE(s.contains("unknown_key"));
  RawDb raw(home.db_path());
  EXPECT_EQ(raw.one("SELECT last_nav_stack FROM config"), R"([{"id":3,"subject":"Parent"}])");

  // A value that fits 64 bits is stored, and reads back as the default when it does not fit 32.
  save({{"timer_reminder_minutes", 3000000000LL}});
  // 3000000000 lies above 2147483647, the largest signed 32-bit value, so the column and the value
  // read back differ from here on.
  EXPECT_EQ(raw.one("SELECT timer_reminder_minutes FROM config"), "3000000000");
  EXPECT_EQ(read()["timer_reminder_minutes"], 60);

  // Null for a JSON column is a value: it is stored as the text null.
  save({{"last_nav_stack", nullptr}});
  // A null font_size left its column alone in an earlier test; here null overwrites the stack
  // saved above.
  EXPECT_EQ(raw.one("SELECT last_nav_stack FROM config"), "null");
  EXPECT_TRUE(read()["last_nav_stack"].is_null());
}

TEST_F(Settings, FirstSaveWithServerAndKeyCreatesPrincipal) {
  save({{"url", "https://redmine.example"}});  // no key: no account
  EXPECT_TRUE(account_rows().empty());

  // The last two values are sent so that the row can show they were not taken over. Tests that
  // need them on a new account therefore send them again in a second save.
  save({{"url", "https://redmine.example"},
        {"api_key", "k-principal"},
        {"default_activity_id", 9},
        {"show_subtasks_in_tabrivo", true}});
  auto rows = account_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "Principal");
  EXPECT_EQ(rows[0][2], "https://redmine.example");
  EXPECT_EQ(rows[0][4], "<null>");  // no default activity, subtasks off, whatever the save held
  EXPECT_EQ(rows[0][5], "0");

  json s = read();
  // Creating the account also made it the active one, which is why url and api_key can be read
  // back below.
  EXPECT_EQ(s["active_account_id"], 1);
  EXPECT_EQ(s["url"], "https://redmine.example");
  EXPECT_EQ(s["api_key"], "k-principal");
  EXPECT_TRUE(s["default_activity_id"].is_null());

  Result<json> accounts = get_accounts(db.conn());
  ASSERT_TRUE(accounts.ok()) << accounts.error();
  // The exact text also pins down that the account list carries no api_key.
  EXPECT_EQ(accounts->dump(), R"([{"id":1,"name":"Principal","url":"https://redmine.example"}])");
}

TEST_F(Settings, TheActiveAccountTakesItsKeys) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}});
  // The integer 1 is stored as true. Both values now land in the account's row, because an account
  // is active.
  save({{"default_activity_id", 9}, {"show_subtasks_in_tabrivo", 1}});
  EXPECT_EQ(read()["default_activity_id"], 9);
  EXPECT_EQ(read()["show_subtasks_in_tabrivo"], true);

  // Null keeps the default activity; any value but true or a non-zero integer turns subtasks off.
  save({{"default_activity_id", nullptr}, {"show_subtasks_in_tabrivo", "yes"}});
  EXPECT_EQ(read()["default_activity_id"], 9);
  EXPECT_EQ(read()["show_subtasks_in_tabrivo"], false);

  // A different server and key change the active row in place. Only a save without an active
  // account creates a row, so the count below stays at 1.
  save({{"url", "https://b.example"}, {"api_key", "k-b"}});
  EXPECT_EQ(read()["url"], "https://b.example");
  EXPECT_EQ(read()["api_key"], "k-b");
  EXPECT_EQ(account_rows().size(), 1u);
}

TEST_F(Settings, SwitchingAccountsWritesNoAccountRow) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}, {"default_activity_id", 4}});
  // The save that created the account did not take the 4, so it is sent once more.
  save({{"default_activity_id", 4}});
  std::int64_t b = add("Second", "https://b.example", "k-b");
  auto before = account_rows();

  save({{"active_account_id", b}});
  // Rows are compared with keys in their sealed form. Sealing uses a fresh nonce, so even writing
  // the same key again would show up as a difference, as would copying the first account's values
  // into the second.
  EXPECT_EQ(account_rows(), before);
  json s = read();
  EXPECT_EQ(s["active_account_id"], b);
  EXPECT_EQ(s["url"], "https://b.example");
  EXPECT_EQ(s["api_key"], "k-b");
  // The 4 belongs to the first account and must not follow the switch.
  EXPECT_TRUE(s["default_activity_id"].is_null());

  save({{"active_account_id", 1}});
  EXPECT_EQ(account_rows(), before);
  EXPECT_EQ(read()["api_key"], "k-a");
  EXPECT_EQ(read()["default_activity_id"], 4);
}

TEST_F(Settings, DeletingTheActiveAccount) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}, {"show_subtasks_in_tabrivo", true}});
  // Turns the flag on in the existing row, so that the false read after the deletion can only come
  // from the default.
  save({{"show_subtasks_in_tabrivo", true}});
  ASSERT_TRUE(delete_account(db.conn(), 1).ok());
  json s = read();
  // Deletion leaves the id in config pointing at no row. Settings that come from the account then
  // read as null or false.
  EXPECT_EQ(s["active_account_id"], 1);
  EXPECT_TRUE(s["url"].is_null());
  EXPECT_TRUE(s["api_key"].is_null());
  EXPECT_EQ(s["show_subtasks_in_tabrivo"], false);

  // The id still names the active account, so a save with a server creates none.
  save({{"url", "https://c.example"}, {"api_key", "k-c"}});
  EXPECT_TRUE(account_rows().empty());
  // Deleting an id that has no row counts as success.
  EXPECT_TRUE(delete_account(db.conn(), 77).ok());
}

TEST_F(Settings, AccountIdsAreNeverReused) {
  EXPECT_EQ(add("One", "https://1.example", "k1"), 1);
  EXPECT_EQ(add("Two", "https://2.example", "k2"), 2);
  ASSERT_TRUE(delete_account(db.conn(), 2).ok());
  // Ids 1 and 2 were handed out and 2 was deleted. Taking the highest remaining id plus one would
  // give 2 again, and a config still naming the deleted account would then point at a stranger.
  // Empty name, url and key are accepted.
  EXPECT_EQ(add("", "", ""), 3);
  Result<json> accounts = get_accounts(db.conn());
  ASSERT_TRUE(accounts.ok());
  EXPECT_EQ(accounts->dump(),
            R"([{"id":1,"name":"One","url":"https://1.example"},{"id":3,"name":"","url":""}])");
}

TEST_F(Settings, NullDataWritesBackWhatIsRead) {
  RawDb raw(home.db_path());
  raw.exec("UPDATE config SET language = NULL, last_nav_stack = NULL");
  // Null carries no keys, yet the merge still writes the row, so the NULL columns end up holding
  // the defaults that a read gives for them.
  save(nullptr);
  EXPECT_EQ(raw.rows("SELECT language, last_nav_stack FROM config"),
            (std::vector<std::vector<std::string>>{{"es", "[]"}}));
  EXPECT_EQ(read(), kFreshSettings);
}

TEST_F(Settings, AnyStoredValueOfTheWrongKindReadsAsItsDefault) {
  add("Hand edited", "https://x.example", "k");
  RawDb raw(home.db_path());
  // Makes the added account active, as the cases marked "a:" are read through it. It is the first
  // in this store, hence id 1.
  raw.exec("UPDATE config SET active_account_id = 1");
  struct Case {
    const char* assignment;  // applied to config, or to accounts after "a:"
    const char* key;
    json fallback;
  };
  // The cases cover blobs, NULLs, unparsable text and numbers out of range: -2147483649 is one
  // below the 32-bit minimum, and '[1] 2' is valid JSON followed by more text, which rejects the
  // whole value. For working_days, broken text gives the default week but NULL gives an empty
  // object.
  const Case cases[] = {
      {"language = X'6573'", "language", "es"},
      {"language = CAST(X'FF' AS TEXT)", "language", "es"},
      {"font_size = NULL", "font_size", "normal"},
      {"theme = 3.5", "theme", "3.5"},  // TEXT affinity turns the number into text, which is read
      {"theme = X'00'", "theme", "light"},
      {"timer_reminder_minutes = 'soon'", "timer_reminder_minutes", 60},
      {"timer_reminder_minutes = 1.5", "timer_reminder_minutes", 60},
      {"timer_reminder_minutes = -2147483649", "timer_reminder_minutes", 60},
      {"timer_rounding_minutes = X'01'", "timer_rounding_minutes", 0},
      {"last_project_id = 'p'", "last_project_id", nullptr},
      {"last_nav_stack = 'not json'", "last_nav_stack", json::array()},
      {"last_nav_stack = '[1] 2'", "last_nav_stack", json::array()},
      {"last_nav_stack = X'5B5D'", "last_nav_stack", json::array()},
      {"weekly_goal = 'forty'", "weekly_goal", 40.0},
      {"daily_goal = X''", "daily_goal", 8.0},
      {"working_days = '{oops'", "working_days",
       json::parse(R"({"1":8,"2":8,"3":8,"4":8,"5":8,"6":0,"0":0})")},
      {"working_days = NULL", "working_days", json::object()},
      {"a:url = X'68'", "url", nullptr},
      {"a:api_key = X'6B'", "api_key", nullptr},
      {"a:api_key = 'dpapi:AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAA'", "api_key", nullptr},
      {"a:api_key = 'sodium:not base64!'", "api_key", nullptr},
      {"a:api_key = 'sodium:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA'", "api_key",
       nullptr},
      {"a:default_activity_id = 'x'", "default_activity_id", nullptr},
      {"a:show_subtasks_in_tabrivo = 'yes'", "show_subtasks_in_tabrivo", false},
      {"a:show_subtasks_in_tabrivo = 2.5", "show_subtasks_in_tabrivo", false},
      {"active_account_id = 'one'", "url", nullptr},
  };
  for (const Case& c : cases) {
    std::string a = c.assignment;
    bool account = a.starts_with("a:");
    // "a:url = X'68'" becomes "UPDATE accounts SET url = X'68'". No WHERE clause is needed, since
    // the test adds a single account.
    raw.exec(account ? "UPDATE accounts SET " + a.substr(2) : "UPDATE config SET " + a);
    // Called directly instead of through read(), so that a failure names the assignment and ends
    // the test.
    Result<json> s = get_config(db.conn());
    ASSERT_TRUE(s.ok()) << c.assignment << ": " << s.error();
    EXPECT_EQ((*s)[c.key], c.fallback) << c.assignment;
    // Put the store back for the next case.
    raw.exec(
        "UPDATE config SET language = 'es', font_size = 'normal', theme = 'light', timer_reminder_minutes = "
        "60, "
        "timer_rounding_minutes = 0, last_project_id = NULL, last_nav_stack = NULL, weekly_goal = 40, "
        "daily_goal = 8, working_days = '{}', active_account_id = 1");
  }
  // A plain-text key of an older store is the key itself.
  raw.exec("UPDATE accounts SET api_key = 'plain-old-key', url = 'https://x.example'");
  // Text without a scheme marker in front is returned unchanged, unlike the marked values above
  // that cannot be opened.
  EXPECT_EQ(read()["api_key"], "plain-old-key");
}

TEST_F(Settings, AKeyThatCannotBeOpenedIsKeptAsStored) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}});
  RawDb raw(home.db_path());
  raw.exec("UPDATE accounts SET api_key = 'dpapi:AQAAANCM'");
  // The key reads as null at this point. Writing that null back with the theme would destroy a key
  // that may still open elsewhere, so the column has to keep its text.
  save({{"theme", "dark"}});
  EXPECT_EQ(raw.one("SELECT api_key FROM accounts"), "dpapi:AQAAANCM");
}

TEST_F(Settings, APlainTextKeyIsProtectedByTheNextSave) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}});
  RawDb raw(home.db_path());
  raw.exec("UPDATE accounts SET api_key = 'legacy-plain-key'");
  EXPECT_EQ(read()["api_key"], "legacy-plain-key");
  // The save carries no api_key, yet the merge seals the clear text it finds in the active
  // account. The value read afterwards must be the same.
  save({{"language", "en"}});
  std::string stored = raw.one("SELECT api_key FROM accounts");
  EXPECT_TRUE(stored.starts_with("sodium:")) << stored;
  EXPECT_EQ(read()["api_key"], "legacy-plain-key");
  EXPECT_EQ(read()["language"], "en");
}

TEST_F(Settings, SavedKeysNeverReachTheFileInClear) {
  // All three keys are 32 characters long, and the size check at the end depends on it. Each takes
  // a different way into the store: a creating save, add_account, and an update of the active
  // account.
  const std::string k1 = "f3a9c1d2e4b5a6978812PRINCIPALKEY";
  const std::string k2 = "0b1c2d3e4f5a6b7c8d9eADDEDKEY0001";
  const std::string k3 = "ffeeddccbbaa99887766UPDATEDKEY02";
  save({{"url", "https://a.example"}, {"api_key", k1}});
  add("Second", "https://b.example", k2);
  save({{"api_key", k3}});
  EXPECT_EQ(read()["api_key"], k3);
  save({{"active_account_id", 2}});
  EXPECT_EQ(read()["api_key"], k2);

  std::string bytes = test::store_bytes(home.db_path());
  ASSERT_FALSE(bytes.empty());
  // k1 is searched for although k3 has replaced it, because an old value left behind in the file
  // would count as well.
  for (const std::string& k : {k1, k2, k3}) EXPECT_EQ(bytes.find(k), std::string::npos) << k;

  // The stored form: the scheme's marker, then padded standard Base64 of nonce, tag and sealed bytes.
  RawDb raw(home.db_path());
  for (const auto& row : raw.rows("SELECT api_key FROM accounts")) {
    EXPECT_TRUE(std::regex_match(row[0], std::regex("sodium:[A-Za-z0-9+/]+={0,2}"))) << row[0];
    // Skips the seven characters of "sodium:".
    std::optional<std::string> sealed = keyring::from_base64(std::string_view(row[0]).substr(7));
    ASSERT_TRUE(sealed.has_value());
    // 24 bytes of nonce, 16 of tag and 32 of key make 72. Sealing keeps the length of the text, so
    // a test key of another length changes the last term.
    EXPECT_EQ(sealed->size(), 24u + 16u + 32u);
  }
}

TEST_F(Settings, TheMasterKeyIsPrivateStableAndOutsideTheDataFolder) {
  save({{"url", "https://a.example"}, {"api_key", "k-stable"}});
  struct stat key_st, dir_st;
  ASSERT_EQ(::stat(home.master_key().c_str(), &key_st), 0);
  ASSERT_EQ(::stat(home.master_key().parent_path().c_str(), &dir_st), 0);
  // Access for the owner alone: read and write on the file, and the same plus search on its
  // folder.
  EXPECT_EQ(key_st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir_st.st_mode & 0777, 0700u);
  EXPECT_EQ(key_st.st_size, 32);
  // Looks at names at any depth, so a copy of the master key put in a subfolder would be noticed
  // if its name contains "key".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.root() / "data")) {
    EXPECT_EQ(entry.path().filename().string().find("key"), std::string::npos) << entry.path();
  }

  std::string master = test::read_file(home.master_key());
  db = home.open();  // a restart: the same store opens with the same key
  EXPECT_EQ(read()["api_key"], "k-stable");
  save({{"api_key", "k-again"}});
  // Saving another key must reuse the master key. A new one would leave every key sealed before it
  // unreadable.
  EXPECT_EQ(test::read_file(home.master_key()), master);
}

TEST_F(Settings, AMissingOrDamagedMasterKeyIsAClearFailure) {
  save({{"url", "https://a.example"}, {"api_key", "k-a"}});
  std::string stored = RawDb(home.db_path()).one("SELECT api_key FROM accounts");

  // Damaged: nothing is written, in clear or otherwise.
  test::write_file(home.master_key(), "too short");
  // The file now holds 9 bytes instead of 32. Adding an account must fail, not replace the file
  // and not store the key unsealed.
  Result<std::int64_t> id = add_account(db.conn(), "B", "https://b.example", "k-b");
  ASSERT_FALSE(id.ok());
  EXPECT_NE(id.error().find("master key"), std::string::npos) << id.error();
  Status saved = merge_config(db.conn(), {{"api_key", "k-new"}});
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().find("master key"), std::string::npos) << saved.error();
  EXPECT_EQ(account_rows().size(), 1u);
  EXPECT_EQ(RawDb(home.db_path()).one("SELECT api_key FROM accounts"), stored);
  // Reading is more lenient than writing: get_config still succeeds and gives null for the key it
  // cannot open.
  EXPECT_TRUE(read()["api_key"].is_null());
  EXPECT_EQ(test::store_bytes(home.db_path()).find("k-new"), std::string::npos);

  // Missing: the sealed key cannot be opened, and stays as it was.
  std::filesystem::remove(home.master_key());
  EXPECT_TRUE(read()["api_key"].is_null());
  EXPECT_EQ(RawDb(home.db_path()).one("SELECT api_key FROM accounts"), stored);
  // A read must not create a new master key, which could not open what the old one sealed.
  EXPECT_FALSE(std::filesystem::exists(home.master_key()));
}

TEST(Keyring, FallsBackToTheFileWhenNoSecretServiceAnswers) {
  StoreHome home;
  home.env().set("TABRIVO_KEYRING", std::nullopt);
  // Points the session bus at a path inside the test's own home, so a bus running on the machine
  // is not used. XDG_RUNTIME_DIR is moved too, as the default bus socket is looked up there.
  home.env().set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.root() / "no-bus").string());
  home.env().set("XDG_RUNTIME_DIR", home.root().string());
  Result<std::string> sealed = keyring::protect("secret");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_TRUE(std::filesystem::exists(home.master_key()));
  Result<std::string> opened = keyring::unprotect(*sealed);
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(*opened, "secret");
}

TEST(Keyring, AKeyKeptInTheSecretServiceIsNeverReplacedByAFile) {
  StoreHome home;
  home.env().set("TABRIVO_KEYRING", std::nullopt);
  home.env().set("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  home.env().set("XDG_RUNTIME_DIR", home.root().string());
  std::filesystem::create_directories(home.master_key().parent_path());
  // The name of this empty file is what counts. Without it the previous test gets a new key file;
  // with it protect has to fail, because a fresh key could not open anything sealed under the one
  // in the service.
  test::write_file(home.master_key().parent_path() / "master.key.secret-service", "");
  Result<std::string> sealed = keyring::protect("secret");
  ASSERT_FALSE(sealed.ok());
  EXPECT_NE(sealed.error().find("Secret Service"), std::string::npos) << sealed.error();
  EXPECT_FALSE(std::filesystem::exists(home.master_key()));
}

TEST(Keyring, SealedBytesOpenOnlyUnchanged) {
  StoreHome home;
  Result<std::string> a = keyring::protect("same");
  Result<std::string> b = keyring::protect("same");
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);  // a fresh nonce each time
  std::string tampered = *a;
  // Flips one bit in the last byte. The tag no longer matches, so opening must fail instead of
  // returning altered text.
  tampered.back() ^= 1;
  EXPECT_FALSE(keyring::unprotect(tampered).ok());
  // Five bytes cannot even hold the nonce and tag, which take 40.
  EXPECT_FALSE(keyring::unprotect("short").ok());
  Result<std::string> empty = keyring::protect("");
  ASSERT_TRUE(empty.ok());
  // Sealing an empty text is valid, and opening it gives a success with an empty value, not an
  // error.
  EXPECT_EQ(keyring::unprotect(*empty).value(), "");
}

}  // namespace
}  // namespace tabrivo
