// Loading of plug-in libraries (server modules, device drivers and other
// shared objects the server finds at run time). A thin layer over the
// dynamic linker that keeps paths in the wide form the rest of the server
// uses and hands error texts back in a caller's buffer instead of the
// linker's per-thread one.
//
// Thread-safe: the dynamic linker serialises loading and unloading; an error
// text belongs to the thread whose call failed.
#pragma once

#include "ovtypes.h"

typedef void *HMODULE;

// Loads the library and resolves all its symbols at once, so a library that
// misses one fails here rather than at its first call. A path without '/'
// is searched on the linker's library path. Null on failure, with the
// reason in errorText when one is given (size in characters).
HMODULE DLOpen(const wchar_t *path, wchar_t *errorText = nullptr, size_t errorTextSize = 0);
// Drops one reference taken by DLOpen; the library leaves the process with
// its last reference. Null is ignored.
void DLClose(HMODULE module);
// Address of an exported function or data symbol; null when there is none,
// with the reason in errorText when one is given.
void *DLGetSymbolAddr(HMODULE module, const char *symbol, wchar_t *errorText = nullptr, size_t errorTextSize = 0);
// Reason for the calling thread's last failed call of this header.
const wchar_t *DLError(wchar_t *buffer, size_t size);
