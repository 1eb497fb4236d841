/*
 * Lets one process per data folder keep running. instance_id builds a D-Bus name from the
 * application identifier and the folder; claim_single_instance connects the callback, then
 * registers a GApplication under that name. The process that owns the name gets true, while a
 * later one sends it an activation and gets false. With no known bus, an invalid id or a failed
 * registration the answer is also true, so the program starts without the check.
 */
#include "host/single_instance.h"

#include <gio/gio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tabrivo::host {
namespace {

// Only a bus the session already has: GLib would otherwise start one of its own
// (X11 autolaunch) that outlives the program.
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  std::error_code ec;
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

std::string instance_id(std::string_view identifier, const std::filesystem::path& data_dir) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (unsigned char c : data_dir.string()) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  // The letter is needed because a part of a bus name may not begin with a digit, which a hex hash
  // can. The text takes 2 + 16 characters and the end mark, 19 of the 20 bytes.
  char suffix[20];
  std::snprintf(suffix, sizeof suffix, ".i%016llx", static_cast<unsigned long long>(hash));
  return std::string(identifier) + suffix;
}

bool claim_single_instance(const std::string& id, std::function<void()> on_second_start) {
  if (!session_bus_known() || !g_application_id_is_valid(id.c_str())) return true;
  // Kept for the whole run: the registration ends with the object.
  GApplication* app = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  auto* handler = new std::function<void()>(std::move(on_second_start));
  g_signal_connect_data(
      app, "activate",
      G_CALLBACK(+[](GApplication*, gpointer p) { (*static_cast<std::function<void()>*>(p))(); }), handler,
      [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); }, GConnectFlags(0));
  GError* error = nullptr;
  if (!g_application_register(app, nullptr, &error)) {
    g_warning("starting without the single-instance check: %s", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    return true;
  }
  if (!g_application_get_is_remote(app)) return true;
  g_application_activate(app);
  // The activation is only queued at first, so it is flushed before the caller ends the process.
  if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
  }
  return false;
}

}  // namespace tabrivo::host
