// Inside of the value cache: its log tag and the data collector's
// "CacheLoader" thread, which reads the history of the items queued on
// g_dciCacheLoaderQueue, one at a time, until the queue is put into
// shutdown mode.
#pragma once

#include <cstdint>

inline constexpr wchar_t DEBUG_TAG_CACHE[] = L"dc.cache";

// Where a reload waits for the writers to store the values that left the
// cache (WaitForQueuedValues); a test puts a wrapper in its place to see a
// reload get there.
extern void (*g_cacheReloadWait)(uint32_t targetId, int storageClass);

void StartCacheLoaderThread();
// Returns once the thread has ended; the queue must be in shutdown mode.
void JoinCacheLoaderThread();
