#include "platform/gpu.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tabrivo::platform {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Mesa's CPU renderers, and the kernel's render-only drivers that have no GPU behind them.
constexpr std::array kSoftware = {"llvmpipe", "softpipe", "swrast", "software rasterizer",
                                  "lavapipe", "vgem",     "vkms"};

bool is_software(std::string_view renderer) {
  const std::string r = lower(renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](const char* name) { return r.find(name) != std::string::npos; });
}

bool truthy(const char* v) {
  if (v == nullptr) return false;
  const std::string s = lower(v);
  return s == "1" || s == "true" || s == "yes";
}

}  // namespace

bool gpu_compositing(const char* forced, std::string_view renderer) {
  if (forced != nullptr) {
    const std::string f = lower(forced);
    if (f == "on" || f == "1" || f == "yes" || f == "true") return true;
    if (f == "off" || f == "0" || f == "no" || f == "false") return false;
  }
  // Several GPUs ("; " between them): one real one is enough.
  std::size_t start = 0;
  while (start < renderer.size()) {
    std::size_t end = renderer.find(';', start);
    if (end == std::string_view::npos) end = renderer.size();
    std::string_view part = renderer.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (!part.empty() && !is_software(part)) return true;
    start = end + 1;
  }
  return false;
}

std::string gpu_renderer() {
  if (truthy(std::getenv("LIBGL_ALWAYS_SOFTWARE"))) return "software rasterizer (LIBGL_ALWAYS_SOFTWARE)";
  if (const char* gallium = std::getenv("GALLIUM_DRIVER"); gallium != nullptr && is_software(gallium))
    return gallium;
  // A render node per GPU; its kernel driver says what is behind it (i915, amdgpu, nvidia, …).
  std::string drivers;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", ec)) {
    const std::string name = entry.path().filename().string();
    // A node this user cannot open is no GPU for the web process either.
    if (!name.starts_with("renderD") || access(("/dev/dri/" + name).c_str(), R_OK | W_OK) != 0) continue;
    std::error_code link_ec;
    const auto driver = std::filesystem::read_symlink(entry.path() / "device" / "driver", link_ec);
    if (!drivers.empty()) drivers += "; ";
    drivers += link_ec ? std::string("unknown") : driver.filename().string();
  }
  return drivers;
}

bool gpu_compositing_here() {
  const std::string renderer = gpu_renderer();
  const bool gpu = gpu_compositing(std::getenv("TABRIVO_GPU"), renderer);
  g_info("web view compositing on the %s (GPU: %s)", gpu ? "GPU" : "CPU",
         renderer.empty() ? "none" : renderer.c_str());
  return gpu;
}

}  // namespace tabrivo::platform
