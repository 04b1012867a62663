// Heap statistics of the process for diagnostics. Thread-safe.
#pragma once

#include "ovtypes.h"

// Detailed report of the allocator as text; heap copy (MemFree), null when
// the allocator gives none.
wchar_t *GetHeapInfo();

// Bytes taken from the system for the heap, bytes in use by allocations, and
// bytes in separately mapped large blocks; -1 when not available.
int64_t GetAllocatedHeapMemory();
int64_t GetActiveHeapMemory();
int64_t GetMappedHeapMemory();
