#pragma once
// Whether the web view should composite on the GPU. With only a software GL renderer
// (llvmpipe and kin) WebKit's accelerated path rasterises every layer on the CPU through
// GL and costs far more time, memory and CPU than its plain CPU painting, so it is used
// only where a real GPU is present.
//
// On a real GPU nothing changes: WebKit keeps its default (accelerated compositing over the
// DMA-BUF renderer). What could not be checked on the build machines, which have no GPU: that
// path's start-up, memory and dragging figures, and a driver we do not know (virtio_gpu
// without 3D, say) falling back to llvmpipe inside WebKit; TABRIVO_GPU=off is the way out there.
#include <string>
#include <string_view>

namespace tabrivo::platform {

// The decision. `forced` is the value of TABRIVO_GPU (null when unset): "on"/"1"/"yes"/"true"
// and "off"/"0"/"no"/"false" (any case) force it; anything else leaves it to `renderer`, a
// description of the machine's GL renderer or GPU drivers ("; " between several, "" for none):
// accelerated when one of them is not a software renderer.
bool gpu_compositing(const char* forced, std::string_view renderer);

// What the machine offers, cheaply (no GL is loaded): the Mesa variables that force software
// rendering, else the kernel drivers of the DRM render nodes ("" when there is none).
std::string gpu_renderer();

// The decision for this process (TABRIVO_GPU and this machine), noted in the log.
bool gpu_compositing_here();

}  // namespace tabrivo::platform
