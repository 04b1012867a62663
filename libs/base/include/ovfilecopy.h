// Copying of files and whole directory trees by path.
//
// Thread-safe: no shared state; concurrent copies to the same destination
// race as the file system lets them.
#pragma once

// Copies a file, or a directory with everything below it, to the
// destination (UTF-8 paths). An existing file at the destination is
// replaced; a file copied onto an existing directory lands inside it under
// its own name, and a directory merges into an existing one. Symbolic links
// are followed. False when anything could not be copied; what was copied
// before the failure stays.
bool CopyFileOrDirectory(const char *source, const char *destination);
