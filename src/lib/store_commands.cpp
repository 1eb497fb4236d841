// The local-store commands: each takes its arguments, holds the database lock
// for all of its database work, and replies once.
#include <tuple>
#include <utility>

#include "database/board.h"
#include "database/settings.h"
#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"

namespace tabrivo {

namespace {

// Runs op(connection) under the database lock and replies what it returns.
template <class Op>
void with_db(CommandCall&& call, Op op) {
  // Checked before the dereference below, so a command that arrives without a state gets an error
  // reply.
  if (!call.state) return call.reply(make_error("the application state is not ready"));
  AppState& state = *call.state;
  // The raw connection is handed out only inside the locked callback, so op must finish with it
  // before returning. Its result goes to run_locked unconverted, without the to_reply step the
  // Redmine commands use.
  run_locked(std::move(call), state.db, [op = std::move(op)](Database& db) mutable { return op(db.conn()); });
}

// The suffix matters inside the lambda: a handler named get_config would hide the store function
// of that name, and the call would not find it.
void get_config_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_config(db); });
}

void save_config_velk(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).value("data"));
  // As in the Redmine handlers, nothing is replied here when taking fails, and the database lock
  // is never requested.
  if (!taken) return;
  with_db(std::move(call),
          [data = std::get<0>(std::move(*taken))](sqlite3* db) { return merge_config(db, data); });
}

void get_accounts_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_accounts(db); });
}

void add_account_velk(CommandCall&& call) {
  Args args(call.inv);
  // Three texts in a row: their order here, in the binding and in the add_account call must agree,
  // because the compiler cannot notice a swap.
  auto taken = take(call, args.text("name"), args.text("url"), args.text("apiKey"));
  if (!taken) return;
  auto [name, url, key] = std::move(*taken);
  with_db(std::move(call), [name = std::move(name), url = std::move(url), key = std::move(key)](sqlite3* db) {
    return add_account(db, name, url, key);
  });
}

void delete_account_velk(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).i32("id"));
  if (!taken) return;
  with_db(std::move(call), [id = std::get<0>(*taken)](sqlite3* db) { return delete_account(db, id); });
}

void get_columns_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_columns(db); });
}

void save_columns_velk(CommandCall&& call) {
  // Read with list(), not value(), so the argument is taken as a list before any database work
  // starts.
  auto taken = take(call, Args(call.inv).list("columns"));
  if (!taken) return;
  with_db(std::move(call),
          [columns = std::get<0>(std::move(*taken))](sqlite3* db) { return save_columns(db, columns); });
}

void get_priority_colors_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_priority_colors(db); });
}

void save_priority_color_velk(CommandCall&& call) {
  Args args(call.inv);
  auto taken = take(call, args.i32("priorityId"), args.text("colorHex"));
  if (!taken) return;
  auto [priority, color] = std::move(*taken);
  // The integer is copied and the text moved, so the lambda owns both for as long as it waits for
  // the lock.
  with_db(std::move(call), [priority = priority, color = std::move(color)](sqlite3* db) {
    return save_priority_color(db, priority, color);
  });
}

void get_saved_filters_velk(CommandCall&& call) {
  // Filters are read and saved under an account id, while delete_filter_velk takes only the id of
  // the filter itself.
  auto taken = take(call, Args(call.inv).i32("accountId"));
  if (!taken) return;
  with_db(std::move(call),
          [account = std::get<0>(*taken)](sqlite3* db) { return get_saved_filters(db, account); });
}

void save_filter_velk(CommandCall&& call) {
  Args args(call.inv);
  auto taken = take(call, args.i32("accountId"), args.text("name"), args.value("filterData"));
  if (!taken) return;
  auto [account, name, data] = std::move(*taken);
  // The captures own the name and the JSON data; save_filter gets them by name, inside the lock.
  with_db(std::move(call), [account = account, name = std::move(name), data = std::move(data)](sqlite3* db) {
    return save_filter(db, account, name, data);
  });
}

void delete_filter_velk(CommandCall&& call) {
  auto taken = take(call, Args(call.inv).i32("id"));
  if (!taken) return;
  with_db(std::move(call), [id = std::get<0>(*taken)](sqlite3* db) { return delete_filter(db, id); });
}

// The array's size is deduced, so a new command needs only its handler and a row. Every row uses
// Start::Task, as these handlers wait for the database lock.
constexpr CommandRow kRows[] = {
    {"get_config_velk", Start::Task, get_config_velk},
    {"save_config_velk", Start::Task, save_config_velk},
    {"get_accounts_velk", Start::Task, get_accounts_velk},
    {"add_account_velk", Start::Task, add_account_velk},
    {"delete_account_velk", Start::Task, delete_account_velk},
    {"get_columns_velk", Start::Task, get_columns_velk},
    {"save_columns_velk", Start::Task, save_columns_velk},
    {"get_priority_colors_velk", Start::Task, get_priority_colors_velk},
    {"save_priority_color_velk", Start::Task, save_priority_color_velk},
    {"get_saved_filters_velk", Start::Task, get_saved_filters_velk},
    {"save_filter_velk", Start::Task, save_filter_velk},
    {"delete_filter_velk", Start::Task, delete_filter_velk},
};

}  // namespace

// The rows have static storage, so the returned span never dangles.
std::span<const CommandRow> store_commands() { return kRows; }

}  // namespace tabrivo
