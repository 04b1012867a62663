// Memory for events and their parameter blocks. Events are made on the
// posting threads and freed on the processing threads; with the C library's
// allocator every such free takes the lock of the poster's arena, which the
// poster wants for its next event, so the workers of the parallel processor
// spent much of their time waiting on the posters' arenas. These blocks
// circulate through a pool instead: each thread keeps some at hand and trades
// them with a shared stock a batch at a time, one lock a batch.
//
// Thread-safety: any thread may allocate and any thread free.
#pragma once

#include <cstddef>

void *AllocateEventMemory(size_t size);
// With the size the block was asked for; takes null as well. The block is
// not read: the processing thread that frees an event is often done with
// it without having fetched all of its lines, which the posting thread
// wrote last.
void FreeEventMemory(void *block, size_t size);
