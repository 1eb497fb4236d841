// get_issues_velk on a 100-issue page: the native side's time from the reply's
// last byte to the written reply, against the server's own time for the page.
// With TABRIVO_REDMINE_URL set (the sandbox) the page is Redmine's; otherwise the
// recorded page tests/fixtures/issues_page_100.json comes from a local server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "base/runtime.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "redmine/client.h"

// The tests' scripted server, built into this program.
#include "../tests/support/http_server.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

using tabrivo::json;
using Clock = std::chrono::steady_clock;

struct Target {
  std::string url, key, project;
  std::unique_ptr<tabrivo::test::HttpServer> local;
};

Target& target() {
  static Target t = [] {
    Target t;
    if (const char* url = std::getenv("TABRIVO_REDMINE_URL"); url != nullptr && *url != '\0') {
      const char* key = std::getenv("TABRIVO_REDMINE_ADMIN_KEY");
      t.url = url;
      t.key = key != nullptr ? key : "";
      t.project = "demo";
      std::cout << "page from the sandbox Redmine at " << t.url << "\n";
      return t;
    }
    std::ifstream in(TABRIVO_SOURCE_DIR "/tests/fixtures/issues_page_100.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string page = ss.str();
    if (page.empty()) {
      std::cerr << "tests/fixtures/issues_page_100.json is missing (scripts/redmine-sandbox up records it)\n";
      std::exit(1);
    }
    t.local = std::make_unique<tabrivo::test::HttpServer>(
        [page](const tabrivo::test::HttpRequest&) { return tabrivo::test::HttpReply::json(page); });
    t.url = t.local->url();
    t.key = "bench";
    t.project = "1";
    std::cout << "page from the recorded fixture (" << page.size() << " bytes) on a local server\n";
    return t;
  }();
  return t;
}

const tabrivo::CommandRow& command(std::string_view name) {
  for (const tabrivo::CommandRow& r : tabrivo::redmine_commands()) {
    if (r.name == name) return r;
  }
  std::cerr << "no command " << name << "\n";
  std::exit(1);
}

// Runs one command and waits for its reply; returns the reply as written text.
std::string run(const std::shared_ptr<tabrivo::AppState>& state, std::string_view name, json args,
                Clock::time_point* written = nullptr) {
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> f = done->get_future();
  tabrivo::Invocation inv{
      std::string(name), std::move(args), {}, [done, written](tabrivo::Result<json> r) {
        std::string text = r.ok() ? "{\"ok\":" + r->dump() + "}" : json{{"err", r.error()}}.dump();
        if (written != nullptr) *written = Clock::now();
        done->set_value(std::move(text));
      }};
  command(name).run(tabrivo::CommandCall{std::move(inv), state, tabrivo::AppHandle{"com.Pellowen.tabrivo"}});
  return f.get();
}

double last_transfer_seconds(const std::shared_ptr<tabrivo::AppState>& state) {
  std::promise<double> p;
  state->redmine.lock([&p](std::optional<tabrivo::RedmineClient>& slot) {
    p.set_value(slot ? slot->http().last_transfer_seconds() : 0.0);
  });
  return p.get_future().get();
}

// The whole command: its total minus the exchange with the server (request sent
// to last byte) is the native side's share.
void BM_GetIssuesCommand(benchmark::State& st) {
  Target& t = target();
  char tmpl[] = "/tmp/tabrivo-bench-XXXXXX";
  std::filesystem::path dir = mkdtemp(tmpl);
  tabrivo::Runtime runtime(2);
  auto db = tabrivo::Database::create(dir / "tabrivo.db");
  if (!db) {
    st.SkipWithError(db.error().c_str());
    return;
  }
  auto state = std::make_shared<tabrivo::AppState>(runtime.executor(), std::move(*db));
  std::string setup = run(state, "setup_redmine", {{"url", t.url}, {"apiKey", t.key}});
  if (setup != R"({"ok":null})") {
    st.SkipWithError(setup.c_str());
    return;
  }
  double server = 0, native = 0;
  std::size_t bytes = 0;
  for (auto _ : st) {
    Clock::time_point start = Clock::now(), written;
    std::string reply =
        run(state, "get_issues_velk", {{"projectId", t.project}, {"limit", 100}, {"offset", 0}}, &written);
    double total = std::chrono::duration<double>(written - start).count();
    double exchange = last_transfer_seconds(state);
    server += exchange;
    native += total - exchange;
    bytes = reply.size();
    if (reply.rfind(R"({"ok":)", 0) != 0) {
      st.SkipWithError(reply.c_str());
      break;
    }
  }
  st.counters["server_ms"] = benchmark::Counter(server * 1e3 / static_cast<double>(st.iterations()));
  st.counters["native_ms"] = benchmark::Counter(native * 1e3 / static_cast<double>(st.iterations()));
  st.counters["native_%"] = benchmark::Counter(server > 0 ? 100.0 * native / server : 0);
  st.counters["reply_bytes"] = benchmark::Counter(static_cast<double>(bytes));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_GetIssuesCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The native share alone, on the page received once: response check, reading
// the records, writing them back, writing the reply text.
void BM_ReadAndWriteIssuePage(benchmark::State& st) {
  Target& t = target();
  auto client = tabrivo::RedmineClient::create(t.url, t.key);
  tabrivo::QueryPairs q = {{"status_id", "*"},
                           {"include", "children,parent"},
                           {"limit", "100"},
                           {"offset", "0"},
                           {"project_id", t.project}};
  auto response = client->send(tabrivo::HttpMethod::Get, "/issues.json", q);
  if (!response) {
    st.SkipWithError(response.error().c_str());
    return;
  }
  double server = client->http().last_transfer_seconds();
  for (auto _ : st) {
    tabrivo::HttpResponse copy = *response;
    auto checked = tabrivo::RedmineClient::handle_response(std::move(copy));
    if (!checked) {
      st.SkipWithError(checked.error().c_str());
      break;
    }
    auto page = tabrivo::IssuePage::from_reply(std::move(*checked));
    if (!page) {
      st.SkipWithError(page.error().c_str());
      break;
    }
    std::string text = "{\"ok\":" + tabrivo::IssuePage::to_json(std::move(*page)).dump() + "}";
    benchmark::DoNotOptimize(text);
  }
  st.counters["server_ms"] = benchmark::Counter(server * 1e3);
  st.counters["page_bytes"] = benchmark::Counter(static_cast<double>(response->body.size()));
}
BENCHMARK(BM_ReadAndWriteIssuePage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/tabrivo-bench-home-XXXXXX";
  std::filesystem::path home = mkdtemp(tmpl);
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
    std::filesystem::create_directories(home / v);
    setenv(v, (home / v).c_str(), 1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  target().local.reset();
  std::filesystem::remove_all(home);
  return 0;
}
