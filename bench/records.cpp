// One 100-issue page as Redmine sends it: parsing the text, against reading it
// into records and writing them back as the front-end receives them.
#include "redmine/records.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using tabrivo::Issue;
using tabrivo::json;

// A page shaped like Redmine's reply, for when the recorded one is missing.
std::string stand_in_page() {
  json issues = json::array();
  for (int i = 1; i <= 100; ++i) {
    issues.push_back({
        {"id", 1000 + i},
        {"project", {{"id", 1}, {"name", "Demo"}}},
        {"tracker", {{"id", 1 + i % 3}, {"name", "Bug"}}},
        {"status", {{"id", 1 + i % 5}, {"name", "In Progress"}, {"is_closed", false}}},
        {"priority", {{"id", 2}, {"name", "Normal"}}},
        {"author", {{"id", 1}, {"name", "Redmine Admin"}}},
        {"assigned_to", {{"id", 5}, {"name", "Ann Lee"}}},
        {"subject", "Board column stays empty after refresh #" + std::to_string(i)},
        {"description", "The board shows an empty column after a refresh.\r\nSteps to reproduce follow."},
        {"start_date", "2024-05-01"},
        {"due_date", nullptr},
        {"done_ratio", 10 * (i % 10)},
        {"is_private", false},
        {"estimated_hours", i % 4 ? json(1.5 * i) : json(nullptr)},
        {"total_estimated_hours", nullptr},
        {"spent_hours", 2.0},
        {"total_spent_hours", 2.0},
        {"created_on", "2024-05-01T09:00:00Z"},
        {"updated_on", "2024-05-02T09:00:00Z"},
        {"closed_on", nullptr},
    });
  }
  return json{{"issues", issues}, {"total_count", 301}, {"offset", 0}, {"limit", 100}}.dump();
}

struct Page {
  std::string text;
  const char* source;
};

const Page& page() {
  static const Page loaded = [] {
    std::ifstream in(std::string(TABRIVO_SOURCE_DIR) + "/tests/fixtures/issues_page_100.json",
                     std::ios::binary);
    if (!in) return Page{stand_in_page(), "stand-in page"};
    std::ostringstream s;
    s << in.rdbuf();
    return Page{s.str(), "recorded page"};
  }();
  return loaded;
}

const std::string& page_text() { return page().text; }

// Freeing the parsed value happens off the clock, as for reading and writing below, so the
// two compare like with like (BM_ParseReadWrite has everything on the clock).
void BM_Parse(benchmark::State& state) {
  const std::string& text = page_text();
  json parsed;
  for (auto _ : state) {
    state.PauseTiming();
    parsed = nullptr;
    state.ResumeTiming();
    parsed = json::parse(text);
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(page().source);
}
BENCHMARK(BM_Parse);

// Reading consumes the value, so each round gets a fresh copy; making it, and
// freeing what is left of it and of the written page, happens off the clock.
void BM_ReadWrite(benchmark::State& state) {
  const json parsed = json::parse(page_text());
  json page;
  json written;
  for (auto _ : state) {
    state.PauseTiming();
    page = parsed;
    written = nullptr;
    state.ResumeTiming();
    auto issues = Issue::list_from_json(std::move(page["issues"]));
    written = Issue::list_to_json(std::move(issues).value());
  }
}
BENCHMARK(BM_ReadWrite);

void BM_Read(benchmark::State& state) {
  const json parsed = json::parse(page_text());
  json page;
  std::vector<Issue> issues;
  for (auto _ : state) {
    state.PauseTiming();
    page = parsed;
    issues.clear();
    state.ResumeTiming();
    issues = Issue::list_from_json(std::move(page["issues"])).value();
  }
}
BENCHMARK(BM_Read);

void BM_Write(benchmark::State& state) {
  const std::vector<Issue> issues = Issue::list_from_json(json::parse(page_text())["issues"]).value();
  json written;
  for (auto _ : state) {
    state.PauseTiming();
    written = nullptr;
    state.ResumeTiming();
    written = Issue::list_to_json(issues);
  }
}
BENCHMARK(BM_Write);

// Parse, read and write with everything freed on the clock: against BM_Parse, what
// the records add to a command's work.
void BM_ParseReadWrite(benchmark::State& state) {
  const std::string& text = page_text();
  for (auto _ : state) {
    json page = json::parse(text);
    auto issues = Issue::list_from_json(std::move(page["issues"]));
    json written = Issue::list_to_json(std::move(issues).value());
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_ParseReadWrite);

// The whole native road of one page but the network: parse, read, write, reply text.
void BM_ParseReadWriteDump(benchmark::State& state) {
  const std::string& text = page_text();
  for (auto _ : state) {
    json page = json::parse(text);
    auto issues = Issue::list_from_json(std::move(page["issues"]));
    std::string reply = Issue::list_to_json(std::move(issues).value()).dump();
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_ParseReadWriteDump);

}  // namespace

BENCHMARK_MAIN();
