/*
 * Runs SQL over the SQLite C API and reads typed values from the rows. A statement passes through
 * prepare, bind, then step or run, and the free functions chain those calls: query stops after
 * bind, query_row after the first step, execute goes on to the end. Column reads apply to the row
 * where the last step stopped. They check the storage class before fetching, because SQLite would
 * otherwise convert the value silently.
 */
#include "database/sqlite.h"

#include <sqlite3.h>

#include <limits>

#include "base/text.h"

namespace tabrivo::sql {

namespace {

// The text belongs to the connection and describes its latest call, so take it before making
// another call on `db`.
Error engine_error(sqlite3* db) { return make_error(sqlite3_errmsg(db)); }

const char* storage_name(int type) {
  switch (type) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    default:
      return "BLOB";
  }
}

}  // namespace

void Statement::Finalizer::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
    // A failed prepare leaves `s` null and finalizing null does nothing, so the connection still
    // holds the message from prepare.
    sqlite3_finalize(s);
    return engine_error(db);
  }
  // Empty text or a lone comment compiles successfully to no statement, which would leave nothing
  // to bind or step.
  if (s == nullptr) return make_error("no statement in the SQL text");
  return Statement(db, s);
}

Status Statement::bind(const std::vector<Param>& params) {
  int i = 0;
  for (const Param& p : params) {
    // SQLite numbers parameters from 1, so the first element of `params` goes to index 1. More
    // values than the statement has parameters fail with a range error.
    ++i;
    int rc;
    if (const auto* n = std::get_if<std::int64_t>(&p)) {
      rc = sqlite3_bind_int64(stmt_.get(), i, *n);
    } else if (const auto* d = std::get_if<double>(&p)) {
      rc = sqlite3_bind_double(stmt_.get(), i, *d);
    } else if (const auto* t = std::get_if<std::string>(&p)) {
      // SQLITE_TRANSIENT makes SQLite copy the text, so `params` may be destroyed before the first
      // step.
      rc = sqlite3_bind_text64(stmt_.get(), i, t->data(), t->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(stmt_.get(), i);
    }
    if (rc != SQLITE_OK) return engine_error(db_);
  }
  return ok_status();
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return engine_error(db_);
}

Status Statement::run() {
  for (;;) {
    Result<bool> more = step();
    // A row only continues the loop and its values are dropped.
    if (!more) return std::move(more).take_error();
    if (!*more) return ok_status();
  }
}

Error Statement::read_error(int col, std::string_view expected) const {
  // The name can be null when SQLite runs out of memory, hence the "?". A typical message: column
  // `id` (index 0): expected an integer, found TEXT.
  const char* name = sqlite3_column_name(stmt_.get(), col);
  std::string found = storage_name(sqlite3_column_type(stmt_.get(), col));
  return make_error("column `" + std::string(name ? name : "?") + "` (index " + std::to_string(col) +
                    "): expected " + std::string(expected) + ", found " + found);
}

Result<std::string> Statement::text(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) != SQLITE_TEXT) return read_error(col, "text");
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  // The length is asked for after the text pointer, so it counts the bytes of the UTF-8 form.
  // Passing it explicitly keeps embedded zero bytes.
  std::string s(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), col)));
  if (!is_utf8(s)) return read_error(col, "UTF-8 text");
  return s;
}

Result<std::int64_t> Statement::i64(int col) const {
  if (sqlite3_column_type(stmt_.get(), col) != SQLITE_INTEGER) return read_error(col, "an integer");
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), col));
}

Result<std::int32_t> Statement::i32(int col) const {
  Result<std::int64_t> v = i64(col);
  // The i64 error is replaced so that the message names the narrower kind the caller wanted.
  if (!v) return read_error(col, "a 32-bit integer");
  // Compared as 64-bit before narrowing: 2147483647 passes, 2147483648 is refused instead of
  // wrapping.
  if (*v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    const char* name = sqlite3_column_name(stmt_.get(), col);
    return make_error("column `" + std::string(name ? name : "?") + "` (index " + std::to_string(col) +
                      "): integer " + std::to_string(*v) + " out of the 32-bit range");
  }
  return static_cast<std::int32_t>(*v);
}

Result<double> Statement::f64(int col) const {
  int type = sqlite3_column_type(stmt_.get(), col);
  // Integers beyond 2^53 may be rounded here, as a double cannot hold all of them.
  if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(stmt_.get(), col));
  if (type == SQLITE_FLOAT) return sqlite3_column_double(stmt_.get(), col);
  return read_error(col, "a number");
}

Result<bool> Statement::boolean(int col) const {
  Result<std::int64_t> v = i64(col);
  if (!v) return read_error(col, "a boolean integer");
  return *v != 0;
}

Result<std::optional<std::int32_t>> Statement::opt_i32(int col) const {
  // NULL has to be tested first, since i32 would report it as an error.
  if (sqlite3_column_type(stmt_.get(), col) == SQLITE_NULL) return std::optional<std::int32_t>{};
  Result<std::int32_t> v = i32(col);
  if (!v) return std::move(v).take_error();
  return std::optional<std::int32_t>(*v);
}

Result<Statement> query(sqlite3* db, std::string_view sql, const std::vector<Param>& params) {
  Result<Statement> s = Statement::prepare(db, sql);
  if (!s) return s;
  if (Status b = s->bind(params); !b) return std::move(b).take_error();
  return s;
}

Result<Statement> query_row(sqlite3* db, std::string_view sql, const std::vector<Param>& params) {
  Result<Statement> s = query(db, sql, params);
  if (!s) return s;
  Result<bool> row = s->step();
  if (!row) return std::move(row).take_error();
  if (!*row) return make_error("Query returned no rows");
  // The first row already stands, so the caller reads it directly; another step would move past
  // it.
  return s;
}

Status execute(sqlite3* db, std::string_view sql, const std::vector<Param>& params) {
  Result<Statement> s = query(db, sql, params);
  if (!s) return std::move(s).take_error();
  return s->run();
}

Result<std::int64_t> insert(sqlite3* db, std::string_view sql, const std::vector<Param>& params) {
  // Return before asking for the id: after a failed INSERT the connection still reports the id of
  // an earlier row.
  if (Status st = execute(db, sql, params); !st) return std::move(st).take_error();
  return last_insert_id(db);
}

std::int64_t last_insert_id(sqlite3* db) { return sqlite3_last_insert_rowid(db); }

}  // namespace tabrivo::sql
