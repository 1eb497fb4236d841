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
#include <variant>
#include <vector>

#include "lib/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tabrivo::sql {

// A positional parameter; monostate binds NULL.
using Param = std::variant<std::monostate, std::int64_t, double, std::string>;
inline constexpr std::monostate null_param{};

// True for a byte string that is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_utf8(std::string_view bytes);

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

 private:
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

// Prepares and binds a query, ready to step.
Result<Statement> query(sqlite3* db, std::string_view sql, const std::vector<Param>& params = {});

// Prepares, binds and steps a query that must yield a row ("Query returned no rows").
Result<Statement> query_row(sqlite3* db, std::string_view sql, const std::vector<Param>& params = {});

// The id of the row the connection inserted last.
std::int64_t last_insert_id(sqlite3* db);

}  // namespace tabrivo::sql
