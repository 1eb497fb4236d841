/*
 * Exercises the stored board, meaning its columns, priority colours and saved filters, against a
 * database that each test opens in a home of its own. Values go in through the save functions on
 * the fixture's connection and come back through the get functions. Many results are compared as
 * dumped JSON, so number types and list order count as well. RawDb works on the same database by
 * path, either to plant values before a read or to look at what a save left in the tables.
 */
#include <gtest/gtest.h>

#include <limits>

#include "database/board.h"
#include "support/store_support.h"

namespace tabrivo {
namespace {

using json = nlohmann::json;
using test::RawDb;
using test::StoreHome;

class Board : public ::testing::Test {
 protected:
  json columns() { return test::value_or_failure(get_columns(db.conn()), json()); }
  json filters(std::int32_t account) {
    return test::value_or_failure(get_saved_filters(db.conn(), account), json());
  }
  // Returns the id of the new filter. The fallback of -1 equals none of the ids expected below.
  std::int64_t filter(std::int32_t account, const std::string& name, const json& data) {
    return test::value_or_failure(save_filter(db.conn(), account, name, data), std::int64_t{-1});
  }

  // Declared before db, so db is destroyed first and the connection is gone before its home is.
  StoreHome home;
  Database db = home.open();
};

// Objects of this JSON type keep their keys sorted, which is why the expected text lists them
// alphabetically.
TEST_F(Board, DefaultColumns) {
  EXPECT_EQ(columns().dump(),
            R"([{"display_order":0,"id":"col_todo","status_id":null,"title":"To Do"},)"
            R"({"display_order":1,"id":"col_progress","status_id":null,"title":"In Progress"},)"
            R"({"display_order":2,"id":"col_review","status_id":null,"title":"Review"},)"
            R"({"display_order":3,"id":"col_done","status_id":null,"title":"Done"}])");
}

TEST_F(Board, ColumnsKeepTheOrderOfTheListSaved) {
  // The display_order values sent are 9, 0 and 1, yet the columns come back as 0, 1 and 2 by place
  // in the list. The unknown key `color` is dropped, and A, sent without a status_id, reads back
  // as null.
  json list = json::parse(R"([
    {"id": "C", "title": "Third", "status_id": 3, "display_order": 9, "color": "red"},
    {"id": "A", "title": "First", "display_order": 0},
    {"id": "B", "title": "Second", "status_id": null, "display_order": 1}
  ])");
  ASSERT_TRUE(save_columns(db.conn(), list).ok());
  EXPECT_EQ(columns().dump(), R"([{"display_order":0,"id":"C","status_id":3,"title":"Third"},)"
                              R"({"display_order":1,"id":"A","status_id":null,"title":"First"},)"
                              R"({"display_order":2,"id":"B","status_id":null,"title":"Second"}])");
}

TEST_F(Board, OnlyA32BitIntegerIsAStatus) {
  // The parser makes 3.0 and 3e0 floating-point numbers, so they become null although their value
  // is whole. 2147483648 and -2147483649 lie one step outside the 32-bit range and also become
  // null rather than wrapping.
  const std::pair<json, json> cases[] = {
      {json::parse("3"), 3},
      {json::parse("-5"), -5},
      {json::parse("2147483647"), 2147483647},
      {json::parse("-2147483648"), std::numeric_limits<std::int32_t>::min()},
      {json::parse("3.0"), nullptr},
      {json::parse("3e0"), nullptr},
      {json("3"), nullptr},
      {json(true), nullptr},
      {json(nullptr), nullptr},
      {json::array({3}), nullptr},
      {json{{"id", 3}}, nullptr},
      {json::parse("2147483648"), nullptr},
      {json::parse("-2147483649"), nullptr},
  };
  // An unusable status does not refuse the save; it is stored as null. Every save replaces the
  // whole set, so element 0 is the column just sent.
  for (const auto& [sent, back] : cases) {
    ASSERT_TRUE(
        save_columns(db.conn(), json::array({{{"id", "x"}, {"title", "X"}, {"status_id", sent}}})).ok());
    EXPECT_EQ(columns()[0]["status_id"], back) << sent.dump();
  }
  ASSERT_TRUE(save_columns(db.conn(), json::array({{{"id", "x"}, {"title", "X"}}})).ok());
  EXPECT_TRUE(columns()[0]["status_id"].is_null());
}

TEST_F(Board, AListThatCannotBeStoredIsRefusedAndTheOldColumnsStay) {
  struct Case {
    const char* list;
    const char* error;
  };
  // A missing title and a title of the wrong type both end at the NOT NULL constraint. A repeated
  // id is reported by the zero-based position of its later use: with a, b, a the message names
  // column 2.
  const Case cases[] = {
      {R"([{"id":"a","title":"A"},{"id":"b"},{"id":"c","title":"C"}])",
       "NOT NULL constraint failed: board_columns.title"},
      {R"([{"id":"a","title":5}])", "NOT NULL constraint failed: board_columns.title"},
      {R"([{"id":"a","title":"A"},{"id":"a","title":"again"}])", "column 1 repeats the id `a`"},
      {R"([{"id":"a","title":"A"},{"id":"b","title":"B"},{"id":"a","title":"A"}])",
       "column 2 repeats the id `a`"},
  };
  const json before = columns();
  ASSERT_EQ(before.size(), 4u);
  for (const Case& c : cases) {
    Status st = save_columns(db.conn(), json::parse(c.list));
    ASSERT_FALSE(st.ok()) << c.list;
    EXPECT_EQ(st.error(), c.error);
    // The first case has a valid column ahead of the bad one, so equality here also shows that no
    // part of the new list was kept.
    EXPECT_EQ(columns(), before) << c.list;
  }
}

TEST_F(Board, AnEngineFailureHalfWayLeavesTheOldColumns) {
  const json before = columns();
  // The trigger lets a and b in and fails on c, the third insert. ABORT undoes just the failing
  // statement and leaves an open transaction open, so the old columns return only if save_columns
  // rolls back itself.
  RawDb(home.db_path())
      .exec(
          "CREATE TRIGGER refuse BEFORE INSERT ON board_columns WHEN NEW.id = 'c' "
          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
  Status st = save_columns(db.conn(), json::parse(R"([{"id":"a","title":"A"},{"id":"b","title":"B"},)"
                                                  R"({"id":"c","title":"C"}])"));
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "refused by the test");
  EXPECT_EQ(columns(), before);
  // The connection is usable again afterwards: no transaction was left open.
  ASSERT_TRUE(save_columns(db.conn(), json::parse(R"([{"id":"a","title":"A"}])")).ok());
  // The trigger is still in place, but this list has no id c and so does not set it off.
  EXPECT_EQ(columns().size(), 1u);
}

TEST_F(Board, AColumnWithoutTextIdIsRefusedBeforeAnythingIsDeleted) {
  // Three ways to lack a text id: no id at all, a number as id, and an element that is not an
  // object. In two of the lists a valid column comes first.
  for (const char* list : {R"([{"id":"a","title":"A"},{"title":"B"}])", R"([{"id":7,"title":"A"}])",
                           R"([{"id":"a","title":"A"},"not an object"])"}) {
    Status st = save_columns(db.conn(), json::parse(list));
    ASSERT_FALSE(st.ok()) << list;
    EXPECT_NE(st.error().find("id"), std::string::npos);
    EXPECT_EQ(columns().size(), 4u) << list;
  }
}

TEST_F(Board, AnEmptyListRemovesEveryColumnUntilTheNextStart) {
  ASSERT_TRUE(save_columns(db.conn(), json::array()).ok());
  EXPECT_EQ(columns(), json::array());
  // The second connection is opened before the assignment replaces the first. Opening a store
  // without columns brings the four defaults back, so an empty board does not outlast a restart.
  db = home.open();
  EXPECT_EQ(columns().size(), 4u);
}

TEST_F(Board, AnUnreadableStoredColumnFailsTheWholeRead) {
  // SQLite keeps text that is no number as text even in an integer column, so the bad value really
  // is stored. One such row out of four fails the read instead of being skipped.
  RawDb(home.db_path()).exec("UPDATE board_columns SET status_id = 'x' WHERE id = 'col_done'");
  Result<json> r = get_columns(db.conn());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("status_id"), std::string::npos) << r.error();
}

// Within a row the columns are read in order, so the first that does not fit is named.
TEST_F(Board, TheFirstUnreadableValueOfARowIsTheError) {
  struct Case {
    const char* edit;
    const char* error;
  };
  // The first edit spoils both title and status_id, and the title is named because it is read
  // earlier. In the second, 4294967296 is 2^32, which would turn into a harmless-looking 0 if it
  // were cut to 32 bits.
  for (const Case& c : {
           Case{"UPDATE board_columns SET title = X'6869', status_id = 'x' WHERE id = 'col_review'",
                "column `title` (index 1): expected text, found BLOB"},
           Case{"UPDATE board_columns SET display_order = 4294967296 WHERE id = 'col_todo'",
                "column `display_order` (index 3): integer 4294967296 out of the 32-bit range"},
       }) {
    // A new store for each case keeps the damage of one edit out of the next.
    StoreHome fresh;
    Database store = fresh.open();
    RawDb(fresh.db_path()).exec(c.edit);
    Result<json> r = get_columns(store.conn());
    ASSERT_FALSE(r.ok()) << c.edit;
    EXPECT_EQ(r.error(), c.error) << c.edit;
  }
}

TEST_F(Board, PriorityColoursAreKeyedInByteOrder) {
  EXPECT_EQ(get_priority_colors(db.conn()).value(), json::object());
  // Priority 2 is saved twice, and the later colour must replace the earlier one.
  for (auto [id, colour] : {std::pair{2, "#222222"}, {10, "#101010"}, {-1, "#ffffff"}, {2, "#abcdef"}}) {
    ASSERT_TRUE(save_priority_color(db.conn(), id, colour).ok());
  }
  ASSERT_TRUE(save_priority_color(db.conn(), 7, "").ok());
  // Ids become string keys and sort as text: "-1" first because the minus sign precedes the
  // digits, then "10" before "2".
  EXPECT_EQ(get_priority_colors(db.conn()).value().dump(),
            R"({"-1":"#ffffff","10":"#101010","2":"#abcdef","7":""})");
  EXPECT_EQ(RawDb(home.db_path()).one("SELECT COUNT(*) FROM priority_colors WHERE priority_id = 2"), "1");
}

TEST_F(Board, FiltersComeBackAsSavedInKeyOrder) {
  EXPECT_EQ(filter(4, "Mine", json::parse(R"({"priority":["2"],"assigned_to":["me"],"category":[]})")), 1);
  EXPECT_EQ(filter(4, "Mine", nullptr), 2);  // names need not be unique
  EXPECT_EQ(filter(4, "", json::parse("[1,2]")), 3);
  EXPECT_EQ(filter(4, "n", 5), 4);
  // Ids are counted across accounts, so the first filter of account 9 gets 5.
  EXPECT_EQ(filter(9, "other account", json::object()), 5);
  RawDb raw(home.db_path());
  EXPECT_EQ(raw.one("SELECT filter_data FROM saved_filters WHERE id = 1"),
            R"({"assigned_to":["me"],"category":[],"priority":["2"]})");
  // A null filter is stored as the JSON text null, not as an SQL NULL.
  EXPECT_EQ(raw.one("SELECT filter_data FROM saved_filters WHERE id = 2"), "null");
  EXPECT_EQ(filters(4).dump(),
            R"([{"filter_data":{"assigned_to":["me"],"category":[],"priority":["2"]},"id":1,"name":"Mine"},)"
            R"({"filter_data":null,"id":2,"name":"Mine"},)"
            R"({"filter_data":[1,2],"id":3,"name":""},)"
            R"({"filter_data":5,"id":4,"name":"n"}])");
  // An account without filters gives an empty list, not an error.
  EXPECT_EQ(filters(77), json::array());
}

TEST_F(Board, OddStoredFilterDataIsNoFailure) {
  RawDb raw(home.db_path());
  // Text that is not exactly one JSON value reads back as an empty object, as with '1 2' or the
  // trailing x. Whitespace around a value is accepted, so the third row still gives [1].
  raw.exec(
      "INSERT INTO saved_filters (account_id, name, filter_data) VALUES "
      "(1, 'not json', 'assigned_to=me'), (1, 'trailing', '{\"a\":1} x'), (1, 'spaced', ' \t\r\n[1]\n '), "
      "(1, 'two values', '1 2'), (1, 'empty', ''), (1, 'number', '12')");
  EXPECT_EQ(filters(1).dump(),
            R"([{"filter_data":{},"id":1,"name":"not json"},{"filter_data":{},"id":2,"name":"trailing"},)"
            R"({"filter_data":[1],"id":3,"name":"spaced"},{"filter_data":{},"id":4,"name":"two values"},)"
            R"({"filter_data":{},"id":5,"name":"empty"},{"filter_data":12,"id":6,"name":"number"}])");
}

TEST_F(Board, FilterIdsAreNeverReused) {
  EXPECT_EQ(filter(1, "a", json::object()), 1);
  EXPECT_EQ(filter(1, "b", json::object()), 2);
  ASSERT_TRUE(delete_filter(db.conn(), 2).ok());
  ASSERT_TRUE(delete_filter(db.conn(), 2).ok());  // no such filter any more: nothing happens
  // After the deletion the highest id left is 1, so numbering from the rows present would hand out
  // 2 again. Expecting 3 shows that a deleted id stays used up.
  EXPECT_EQ(filter(1, "c", json::object()), 3);
  EXPECT_EQ(filters(1).size(), 2u);
}

}  // namespace
}  // namespace tabrivo
