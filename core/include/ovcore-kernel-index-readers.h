// How many readers are inside one copy of a two-copy index. Every object
// look-up enters and leaves a copy, so the count is striped (see
// ovcore-kernel-striped-count.h); only the writer, which is rare, reads it.
//
// Thread-safety: a thread leaves on the thread it entered on. Every
// operation but leave is sequentially consistent, as the index's writer
// protocol needs (see core/kernel/index-copies.h).
#pragma once

#include "ovcore-kernel-striped-count.h"

class IndexReaderCount
{
 public:
   void enter() { m_count.add(1); }
   void leave() { m_count.add(-1, std::memory_order_release); }
   bool isEmpty() const { return m_count.allZero(); }

 private:
   StripedCount m_count;
};
