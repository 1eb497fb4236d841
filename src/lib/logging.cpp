/*
 * Brings the program's own records and GLib's into one line layout, on the terminal and in a log
 * file. Once install has built the sinks it sets g_installed, and emit and the GLib writer test
 * that flag before they go near g_sinks. Until then emit drops its records. emit feeds the sinks
 * directly, while spdlog's default logger, set up by install, shares the same sinks.
 */
#include "lib/logging.h"

#include <glib.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "base/os.h"

namespace tabrivo::logging {
namespace {

// Critical shares the name ERROR, and whatever is not listed, trace included, reads TRACE.
std::string_view level_name(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::critical:
    case spdlog::level::err:
      return "ERROR";
    case spdlog::level::warn:
      return "WARN";
    case spdlog::level::info:
      return "INFO";
    case spdlog::level::debug:
      return "DEBUG";
    default:
      return "TRACE";
  }
}

// Writes the line into `out`; returns where the level name starts and ends (for colour).
std::pair<std::size_t, std::size_t> append_line(std::string& out, spdlog::level::level_enum level,
                                                std::chrono::system_clock::time_point time,
                                                std::size_t thread, std::string_view target,
                                                std::string_view message) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  // The clock is UTC, not local time; gmtime_r fills our own struct, so threads can format at
  // once.
  gmtime_r(&t, &utc);
  // A text such as "09:05:03 [" takes 10 characters and the terminator, so 16 bytes are enough.
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d [", utc.tm_hour, utc.tm_min, utc.tm_sec);
  out += clock;
  // Offsets count from the beginning of `out`. With an empty `out` an INFO line gives 10 and 14,
  // the four letters between the brackets.
  const std::size_t start = out.size();
  out += level_name(level);
  const std::size_t end = out.size();
  out += "] ";
  // Only debug lines name thread and target: "09:05:03 [DEBUG] (7) net: text" against "09:05:03
  // [INFO] text".
  if (level == spdlog::level::debug) {
    out += '(';
    out += std::to_string(thread);
    out += ") ";
    out += target;
    out += ": ";
  }
  out += message;
  out += '\n';
  return {start, end};
}

class LineFormatter final : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
    std::string line;
    auto [start, end] = append_line(line, msg.level, msg.time, msg.thread_id,
                                    std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                                    std::string_view(msg.payload.data(), msg.payload.size()));
    // The colour range is counted in `dest`, which may already hold text, so its size is added
    // before the line is appended. The sink colours just this range.
    msg.color_range_start = dest.size() + start;
    msg.color_range_end = dest.size() + end;
    dest.append(line.data(), line.data() + line.size());
  }
  std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

// The terminal: Error records to stderr, all others to stdout, each stream coloured
// when it is a colour terminal.
class TerminalSink final : public spdlog::sinks::sink {
 public:
  TerminalSink() {
    out_.set_formatter(std::make_unique<LineFormatter>());
    err_.set_formatter(std::make_unique<LineFormatter>());
  }
  void log(const spdlog::details::log_msg& msg) override {
    // Critical ranks above err in spdlog's order, so it goes to stderr too.
    if (msg.level >= spdlog::level::err) {
      err_.log(msg);
    } else {
      out_.log(msg);
    }
  }
  void flush() override {
    out_.flush();
    err_.flush();
  }
  // Both setters do nothing, so that a pattern set through spdlog cannot replace the line layout.
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

 private:
  // These sinks lock for themselves, which is why TerminalSink has no mutex.
  spdlog::sinks::ansicolor_stdout_sink_mt out_{spdlog::color_mode::automatic};
  spdlog::sinks::ansicolor_stderr_sink_mt err_{spdlog::color_mode::automatic};
};

// The log file, written through after every record so that it is complete whenever
// someone reads it.
class FileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Takes over `file`, which must be open; the destructor closes it.
  explicit FileSink(std::FILE* file) : file_(file) { set_formatter_(std::make_unique<LineFormatter>()); }
  ~FileSink() override { std::fclose(file_); }

 protected:
  // Called by base_sink with its mutex held, so records from several threads do not mix within a
  // line.
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t buf;
    formatter_->format(msg, buf);
    std::fwrite(buf.data(), 1, buf.size(), file_);
    std::fflush(file_);
  }
  void flush_() override { std::fflush(file_); }

 private:
  std::FILE* file_;
};

std::atomic<bool> g_installed{false};
// Lets one install at a time test the flag and fill g_sinks.
std::mutex g_install_mutex;
std::vector<spdlog::sink_ptr> g_sinks;  // written once, before g_installed is set

GLogWriterOutput write_glib_record(GLogLevelFlags flags, const GLogField* fields, gsize n, gpointer) {
  const char* domain = nullptr;
  std::string_view message;
  for (gsize i = 0; i < n; ++i) {
    const char* v = static_cast<const char*>(fields[i].value);
    if (v == nullptr) continue;
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
      domain = v;
    } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
      // GLib gives a negative length for text that ends in a NUL; otherwise the length counts and
      // no terminator may be assumed.
      message = fields[i].length < 0 ? std::string_view(v) : std::string_view(v, fields[i].length);
    }
  }
  if (!g_installed.load(std::memory_order_acquire)) {
    // Before the sinks exist records go nowhere, but a fatal one keeps its message.
    if (flags & G_LOG_LEVEL_ERROR) return g_log_writer_default(flags, fields, n, nullptr);
    return G_LOG_WRITER_HANDLED;
  }
  // GLib's own filter decides, so info and debug records pass only when its debug settings, such
  // as G_MESSAGES_DEBUG, ask for their domain.
  if (g_log_writer_default_would_drop(flags, domain)) return G_LOG_WRITER_HANDLED;
  spdlog::level::level_enum level;
  // The flags are a bit mask that can carry extra bits such as the fatal mark, so levels are
  // tested by bit, the gravest first.
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) {
    level = spdlog::level::err;
  } else if (flags & G_LOG_LEVEL_WARNING) {
    level = spdlog::level::warn;
  } else if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) {
    level = spdlog::level::info;
  } else {
    level = spdlog::level::debug;
  }
  // The views point into GLib's fields; that is enough because emit writes the record out before
  // it returns.
  emit(level, domain != nullptr ? domain : "glib", message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

std::string format_line(spdlog::level::level_enum level, std::chrono::system_clock::time_point time,
                        std::size_t thread, std::string_view target, std::string_view message) {
  std::string line;
  append_line(line, level, time, thread, target, message);
  return line;
}

Status install(const std::filesystem::path& log_file) {
  // "w" empties an existing file, and "e" closes the descriptor on exec so that child programs do
  // not inherit it.
  std::FILE* file = std::fopen(log_file.c_str(), "we");
  if (file == nullptr) {
    const int err = errno;
    return make_error("failed to open log file " + log_file.string() + ": " + os_error_text(err));
  }
  // The sink owns the file from here on, so the early return below closes it as well.
  auto file_sink = std::make_shared<FileSink>(file);
  std::lock_guard lock(g_install_mutex);
  // The mutex already orders this read after an earlier install, so relaxed is enough.
  if (g_installed.load(std::memory_order_relaxed)) return ok_status();  // refused; nothing to report

  auto terminal = std::make_shared<TerminalSink>();
  terminal->set_level(spdlog::level::info);
  file_sink->set_level(spdlog::level::debug);
  g_sinks = {terminal, file_sink};
  auto logger = std::make_shared<spdlog::logger>("tabrivo", g_sinks.begin(), g_sinks.end());
  // A spdlog logger begins at info and would hold back debug records before the file sink saw
  // them.
  logger->set_level(spdlog::level::debug);
  spdlog::set_default_logger(std::move(logger));
  // Must come last: the release store pairs with the acquire loads, so a thread that sees true
  // also sees the filled g_sinks.
  g_installed.store(true, std::memory_order_release);
  return ok_status();
}

void emit(spdlog::level::level_enum level, std::string_view target, std::string_view message) {
  if (level < spdlog::level::debug || !g_installed.load(std::memory_order_acquire)) return;
  // The target takes the logger name's place, which is where LineFormatter reads it; the
  // constructor adds the current time and thread id.
  const spdlog::details::log_msg msg(spdlog::source_loc{},
                                     spdlog::string_view_t(target.data(), target.size()), level,
                                     spdlog::string_view_t(message.data(), message.size()));
  // Reads without a lock because g_sinks no longer changes once the flag is set. The logger is
  // bypassed, so each sink's level has to be asked here: a debug record reaches the file but not
  // the terminal.
  for (const auto& sink : g_sinks) {
    if (sink->should_log(level)) sink->log(msg);
  }
}

// GLib expects its writer function to be set once per process, so call this a single time during
// start-up.
void route_glib_records() { g_log_set_writer_func(write_glib_record, nullptr, nullptr); }

}  // namespace tabrivo::logging
