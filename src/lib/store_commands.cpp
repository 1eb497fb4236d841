// The local-store commands: each takes its arguments, holds the database lock
// for all of its database work, and replies once.
#include <exception>
#include <utility>

#include "database/board.h"
#include "database/settings.h"
#include "lib/app_state.h"
#include "lib/args.h"
#include "lib/command.h"

namespace tabrivo {

namespace {

Result<json> as_reply(Result<json>&& r) { return std::move(r); }
Result<json> as_reply(Status&& r) {
  if (!r) return std::move(r).take_error();
  return json(nullptr);
}
Result<json> as_reply(Result<std::int64_t>&& r) {
  if (!r) return std::move(r).take_error();
  return json(*r);
}

// Runs `op(conn)` under the database lock and replies its result.
template <class Op>
void with_db(CommandCall&& call, Op op) {
  std::shared_ptr<AppState> state = call.state;
  if (!state) return call.reply(make_error("the application state is not ready"));
  state->db.lock([call = std::move(call), op = std::move(op)](Database& db) mutable {
    Result<json> reply = make_error("the command failed");
    try {
      reply = as_reply(op(db.conn()));
    } catch (const std::exception& e) {
      reply = make_error(e.what());
    }
    call.reply(std::move(reply));
  });
}

template <class T>
bool take(CommandCall& call, Result<T>& arg) {
  if (arg) return true;
  call.reply(std::move(arg).take_error());
  return false;
}

void get_config_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_config(db); });
}

void save_config_velk(CommandCall&& call) {
  Result<json> data = Args(call.inv).value("data");
  if (!take(call, data)) return;
  with_db(std::move(call), [data = std::move(*data)](sqlite3* db) { return merge_config(db, data); });
}

void get_accounts_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_accounts(db); });
}

void add_account_velk(CommandCall&& call) {
  Args args(call.inv);
  Result<std::string> name = args.text("name");
  if (!take(call, name)) return;
  Result<std::string> url = args.text("url");
  if (!take(call, url)) return;
  Result<std::string> key = args.text("apiKey");
  if (!take(call, key)) return;
  with_db(std::move(call), [name = std::move(*name), url = std::move(*url),
                            key = std::move(*key)](sqlite3* db) { return add_account(db, name, url, key); });
}

void delete_account_velk(CommandCall&& call) {
  Result<std::int32_t> id = Args(call.inv).i32("id");
  if (!take(call, id)) return;
  with_db(std::move(call), [id = *id](sqlite3* db) { return delete_account(db, id); });
}

void get_columns_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_columns(db); });
}

void save_columns_velk(CommandCall&& call) {
  Result<json> columns = Args(call.inv).list("columns");
  if (!take(call, columns)) return;
  with_db(std::move(call),
          [columns = std::move(*columns)](sqlite3* db) { return save_columns(db, columns); });
}

void get_priority_colors_velk(CommandCall&& call) {
  with_db(std::move(call), [](sqlite3* db) { return get_priority_colors(db); });
}

void save_priority_color_velk(CommandCall&& call) {
  Args args(call.inv);
  Result<std::int32_t> priority = args.i32("priorityId");
  if (!take(call, priority)) return;
  Result<std::string> color = args.text("colorHex");
  if (!take(call, color)) return;
  with_db(std::move(call), [priority = *priority, color = std::move(*color)](sqlite3* db) {
    return save_priority_color(db, priority, color);
  });
}

void get_saved_filters_velk(CommandCall&& call) {
  Result<std::int32_t> account = Args(call.inv).i32("accountId");
  if (!take(call, account)) return;
  with_db(std::move(call), [account = *account](sqlite3* db) { return get_saved_filters(db, account); });
}

void save_filter_velk(CommandCall&& call) {
  Args args(call.inv);
  Result<std::int32_t> account = args.i32("accountId");
  if (!take(call, account)) return;
  Result<std::string> name = args.text("name");
  if (!take(call, name)) return;
  Result<json> data = args.value("filterData");
  if (!take(call, data)) return;
  with_db(std::move(call), [account = *account, name = std::move(*name), data = std::move(*data)](
                               sqlite3* db) { return save_filter(db, account, name, data); });
}

void delete_filter_velk(CommandCall&& call) {
  Result<std::int32_t> id = Args(call.inv).i32("id");
  if (!take(call, id)) return;
  with_db(std::move(call), [id = *id](sqlite3* db) { return delete_filter(db, id); });
}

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

std::span<const CommandRow> store_commands() { return kRows; }

}  // namespace tabrivo
