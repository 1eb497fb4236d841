#include "database/database.h"

#include <sqlite3.h>

namespace tabrivo {

void Database::Closer::operator()(sqlite3* db) const { sqlite3_close(db); }

Result<Database> Database::create(const std::filesystem::path&) { return make_error("not built yet"); }

}  // namespace tabrivo
