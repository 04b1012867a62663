// Whole-buffer writes to a file descriptor, for files that must not end up
// half written without the caller knowing.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes every byte, retrying after interruptions and short writes; false
// (errno set) when the descriptor refuses.
bool WriteFully(int fd, const void *data, size_t size);
