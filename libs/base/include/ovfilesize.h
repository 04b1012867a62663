// The size of a file named by a wide path, for replies that tell a client
// how much it is about to download.
#pragma once

#include <cstdint>

// Bytes in the file; -1 when it does not exist or cannot be examined.
int64_t FileSizeW(const wchar_t *path);
