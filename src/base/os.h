#pragma once
// Operating-system errors as users read them, and the write loop every file writer needs.
#include <cstddef>
#include <string>

namespace tabrivo {

// "No such file or directory (os error 2)".
std::string os_error_text(int err);

// Writes all `size` bytes to `fd`, resuming after interrupts and short writes.
// Returns 0, or the errno of the write that failed.
int write_all(int fd, const void* data, std::size_t size);

}  // namespace tabrivo
