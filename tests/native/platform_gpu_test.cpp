// Choosing GPU compositing from TABRIVO_GPU and the machine's renderer.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/gpu.h"

namespace {

using tabrivo::platform::gpu_compositing;

struct Case {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* name;
  // nullopt reaches gpu_compositing as a null pointer and "" as an empty string; both leave the
  // decision to the renderer.
  std::optional<std::string> forced;  // TABRIVO_GPU, unset when empty
  const char* renderer;
  bool accelerated;
};

class GpuCompositing : public testing::TestWithParam<Case> {};

TEST_P(GpuCompositing, Decides) {
  const Case& c = GetParam();
  EXPECT_EQ(gpu_compositing(c.forced ? c.forced->c_str() : nullptr, c.renderer), c.accelerated);
}

// The AMD row names LLVM 15.0.6 and still counts as a GPU, so a match on "LLVM" alone would be too
// wide. In a list of kernel drivers one real device is enough: "vkms; amdgpu" is accelerated,
// "vgem; vkms" is not. A forcing word must match whole, so "of" does not count as "off".
INSTANTIATE_TEST_SUITE_P(
    Table, GpuCompositing,
    testing::Values(
        // Left to the machine.
        Case{"no_gpu_at_all", std::nullopt, "", false},
        Case{"llvmpipe", std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", false},
        Case{"softpipe", std::nullopt, "softpipe", false}, Case{"swrast", std::nullopt, "swrast", false},
        Case{"software_rasterizer", std::nullopt, "Software Rasterizer", false},
        Case{"mesa_override", std::nullopt, "software rasterizer (LIBGL_ALWAYS_SOFTWARE)", false},
        Case{"render_only_kernel_driver", std::nullopt, "vgem", false},
        Case{"intel", std::nullopt, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", true},
        Case{"amd", std::nullopt, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", true},
        Case{"kernel_drivers", std::nullopt, "i915; nvidia", true},
        Case{"a_real_gpu_beside_a_virtual_one", std::nullopt, "vkms; amdgpu", true},
        Case{"only_virtual_ones", std::nullopt, "vgem; vkms", false},
        // Forced either way, whatever the machine has.
        Case{"forced_on", "on", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
        Case{"forced_on_without_gpu", "1", "", true}, Case{"forced_on_any_case", "YES", "", true},
        Case{"forced_on_true", "true", "swrast", true},
        Case{"forced_off", "off", "Mesa Intel(R) UHD Graphics 620", false},
        Case{"forced_off_zero", "0", "amdgpu", false}, Case{"forced_off_any_case", "No", "amdgpu", false},
        Case{"forced_off_false", "false", "i915", false},
        // Anything else is no decision.
        Case{"empty_value", "", "i915", true}, Case{"auto_value", "auto", "llvmpipe", false},
        Case{"misspelt_value", "of", "i915", true}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// EXPECT lets the test go on after a failure, so the unsetenv calls still run and later tests in
// the process do not inherit these variables.
TEST(GpuRenderer, MesaVariablesForcingSoftwareWin) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  EXPECT_FALSE(gpu_compositing(nullptr, tabrivo::platform::gpu_renderer()));
  // Cleared before the second variable is set, so that the next answer can come from
  // GALLIUM_DRIVER alone.
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  EXPECT_EQ(tabrivo::platform::gpu_renderer(), "llvmpipe");
  unsetenv("GALLIUM_DRIVER");
}

}  // namespace
