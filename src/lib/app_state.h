#pragma once
// The one state object of the process, handed to every Redmine and local-store command.
#include <optional>

#include "base/async_mutex.h"
#include "database/database.h"
#include "redmine/client.h"

namespace tabrivo {

struct AppState {
  AppState(const asio::any_io_executor& ex, Database database) : redmine(ex), db(ex, std::move(database)) {}

  AsyncMutex<std::optional<RedmineClient>> redmine;
  AsyncMutex<Database> db;
};

}  // namespace tabrivo
