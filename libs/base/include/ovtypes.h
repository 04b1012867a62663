// Fundamental definitions shared by every component: fixed-width integer
// types, heap helpers for texts handed between components, and small macros.
// Included everywhere, so it pulls in only C headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <sys/types.h>

#define countof(a) (sizeof(a) / sizeof((a)[0]))

// Texts, arrays and records that cross an interface as "heap" values are
// allocated with malloc so that any component can release them with MemFree.
template <typename T> inline T *MemAllocArray(size_t count) { return static_cast<T *>(malloc(count * sizeof(T))); }
template <typename T> inline T *MemAllocArrayNoInit(size_t count) { return static_cast<T *>(malloc(count * sizeof(T))); }
template <typename T> inline T *MemAllocStruct() { return static_cast<T *>(calloc(1, sizeof(T))); }
template <typename T> inline T *MemReallocArray(T *p, size_t count) { return static_cast<T *>(realloc(p, count * sizeof(T))); }
inline void *MemAlloc(size_t size) { return malloc(size); }
inline void *MemAllocZeroed(size_t size) { return calloc(1, size); }
inline void MemFree(void *p) { free(p); }
template <typename T> inline void MemFreeAndNull(T *&p) { free(p); p = nullptr; }
// Throws std::bad_alloc when the heap is exhausted, as new does, so a copy
// never writes through a null pointer.
void *MemCopyBlock(const void *data, size_t size);
wchar_t *MemCopyStringW(const wchar_t *s);
char *MemCopyStringA(const char *s);

// Whether a container deletes the objects it drops.
enum class Ownership : bool
{
   False = false,
   True = true
};

// What an enumeration callback tells its walker.
enum class EnumerationCallbackResult : int
{
   STOP = 0,
   CONTINUE = 1
};

template <typename T> inline void delete_and_null(T *&p) { delete p; p = nullptr; }

#define INVALID_INDEX (static_cast<int>(-1))
#define MAX_PATH 260
#define MAX_DB_STRING 256
#define MAX_OBJECT_NAME 256
#define MAX_SECRET_LENGTH 256

// Always-true success flags of a few interfaces are spelled as in the rest of
// the system: functions return bool, protocol replies carry numeric codes.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
