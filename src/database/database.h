#pragma once
// The local store: one SQLite connection for the whole run.
#include <filesystem>
#include <memory>

#include "base/result.h"

struct sqlite3;

namespace tabrivo {

class Database {
 public:
  // Opens or creates the file (and its folder), brings the schema up to date
  // and puts the default rows in place.
  // Failures: "Invalid database path", the OS error text for a folder that
  // cannot be created ("Not a directory (os error 20)"), or SQLite's text.
  static Result<Database> create(const std::filesystem::path& path);

  sqlite3* conn() const { return conn_.get(); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };
  explicit Database(sqlite3* db) : conn_(db) {}
  std::unique_ptr<sqlite3, Closer> conn_;
};

}  // namespace tabrivo
