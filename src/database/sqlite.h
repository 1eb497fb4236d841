#pragma once
// A thin layer over the SQLite C API: statements prepared from fixed text, values
// bound by position, and the read kinds the store accepts for a stored value.
//
// Read kinds (a value that does not fit makes the read fail, naming the column):
//   text  - TEXT holding valid UTF-8 only
//   i32   - INTEGER within the 32-bit signed range only
//   i64   - INTEGER only
//   f64   - INTEGER (converted) or REAL
//   boolean - INTEGER only, 0 false and anything else true
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tabrivo::sql {

// A positional parameter; monostate binds NULL.
using Param = std::variant<std::monostate, std::int64_t, double, std::string>;
inline constexpr std::monostate null_param{};

class Statement {
 public:
  // Compiles the first statement of `sql`; a failure carries the engine's text.
  static Result<Statement> prepare(sqlite3* db, std::string_view sql);

  Status bind(const std::vector<Param>& params);

  // Advances to the next row: true while a row stands, false once done.
  Result<bool> step();
  // Steps until done, for statements that yield no rows.
  Status run();

  // The read kinds, on the row that stands.
  Result<std::string> text(int col) const;
  Result<std::int32_t> i32(int col) const;
  Result<std::int64_t> i64(int col) const;
  Result<double> f64(int col) const;
  Result<bool> boolean(int col) const;
  // NULL gives nullopt; anything else is read as i32.
  Result<std::optional<std::int32_t>> opt_i32(int col) const;

  // The row that stands, from column 0 on, each column read by the kind its type
  // names (std::string text, std::int32_t i32, std::int64_t i64, double f64,
  // bool boolean, std::optional<std::int32_t> opt_i32); the first read that fails
  // is the error.
  template <class... Ts>
  Result<std::tuple<Ts...>> row() const;

 private:
  template <class T>
  Result<T> read(int col) const;
  struct Finalizer {
    void operator()(sqlite3_stmt* s) const;
  };
  Statement(sqlite3* db, sqlite3_stmt* s) : db_(db), stmt_(s) {}
  Error read_error(int col, std::string_view expected) const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// Prepares, binds and runs one statement that yields no rows.
Status execute(sqlite3* db, std::string_view sql, const std::vector<Param>& params = {});

// Runs one INSERT; the id of the row it made.
Result<std::int64_t> insert(sqlite3* db, std::string_view sql, const std::vector<Param>& params);

// Prepares and binds a query, ready to step.
Result<Statement> query(sqlite3* db, std::string_view sql, const std::vector<Param>& params = {});

// Prepares, binds and steps a query that must yield a row ("Query returned no rows").
Result<Statement> query_row(sqlite3* db, std::string_view sql, const std::vector<Param>& params = {});

// Runs a query and folds its rows, each read as Ts... (see Statement::row), into
// `acc` with `add(acc, cells...)`; the first failure, of the engine or of a read,
// is the result.
template <class... Ts, class Acc, class Add>
Result<Acc> collect_rows(sqlite3* db, std::string_view sql, const std::vector<Param>& params, Acc acc,
                         Add add) {
  Result<Statement> s = query(db, sql, params);
  if (!s) return std::move(s).take_error();
  for (;;) {
    Result<bool> more = s->step();
    if (!more) return std::move(more).take_error();
    if (!*more) return acc;
    Result<std::tuple<Ts...>> cells = s->template row<Ts...>();
    if (!cells) return std::move(cells).take_error();
    std::apply([&](Ts&... c) { add(acc, std::move(c)...); }, *cells);
  }
}

// The id of the row the connection inserted last.
std::int64_t last_insert_id(sqlite3* db);

// Runs `body` (returning a Status) in one transaction: committed when it
// succeeds, rolled back when it fails or throws, so a failed or killed save
// leaves the store as it was.
template <class Body>
Status transaction(sqlite3* db, Body&& body) {
  if (Status st = execute(db, "BEGIN IMMEDIATE"); !st) return st;
  Status st = ok_status();
  try {
    st = body();
  } catch (...) {
    static_cast<void>(execute(db, "ROLLBACK"));
    throw;
  }
  if (st) st = execute(db, "COMMIT");
  if (!st) static_cast<void>(execute(db, "ROLLBACK"));
  return st;
}

template <class T>
Result<T> Statement::read(int col) const {
  if constexpr (std::is_same_v<T, std::string>) {
    return text(col);
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    return i32(col);
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return i64(col);
  } else if constexpr (std::is_same_v<T, double>) {
    return f64(col);
  } else if constexpr (std::is_same_v<T, bool>) {
    return boolean(col);
  } else {
    static_assert(std::is_same_v<T, std::optional<std::int32_t>>, "no read kind for this type");
    return opt_i32(col);
  }
}

template <class... Ts>
Result<std::tuple<Ts...>> Statement::row() const {
  std::tuple<Ts...> cells;
  std::optional<Error> failed;
  int col = 0;
  auto read_into = [&](auto& cell) {
    Result<std::remove_reference_t<decltype(cell)>> v = read<std::remove_reference_t<decltype(cell)>>(col++);
    if (!v) {
      failed = std::move(v).take_error();
      return false;
    }
    cell = std::move(*v);
    return true;
  };
  std::apply([&](auto&... cell) { static_cast<void>((read_into(cell) && ...)); }, cells);
  if (failed) return std::move(*failed);
  return cells;
}

}  // namespace tabrivo::sql
