// Inside of the value cache: its log tag and the data collector's
// "CacheLoader" thread, which reads the history of the items queued on
// g_dciCacheLoaderQueue, one at a time, until the queue is put into
// shutdown mode.
#pragma once

inline constexpr wchar_t DEBUG_TAG_CACHE[] = L"dc.cache";

void StartCacheLoaderThread();
// Returns once the thread has ended; the queue must be in shutdown mode.
void JoinCacheLoaderThread();
