// Whole-buffer writes to a file descriptor, for files that must not end up
// half written without the caller knowing, and whole-file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes every byte, retrying after interruptions and short writes; false
// (errno set) when the descriptor refuses.
bool WriteFully(int fd, const void *data, size_t size);

// The file's bytes, all of them; false when the file cannot be read.
bool LoadFileBytes(const wchar_t *path, std::string *content);
// The file's bytes (UTF-8 text is expected) as a new heap text (MemFree),
// ending at the first zero byte; null when the file cannot be read.
char *LoadFileAsUTF8String(const wchar_t *path);
