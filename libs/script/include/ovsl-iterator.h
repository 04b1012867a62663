// OVSL_Iterator: the cursor behind a loop, shared by the iterator values
// that refer to it.
//
// Reference-counted: each iterator value holds one reference; the value
// holding the last one deletes the iterator. Not thread-safe.
#pragma once

#include <ovtypes.h>

class OVSL_Iterator
{
   int32_t m_refCount;

 public:
   OVSL_Iterator() : m_refCount(0) {}
   OVSL_Iterator(const OVSL_Iterator &) = delete;
   OVSL_Iterator &operator=(const OVSL_Iterator &) = delete;
   ~OVSL_Iterator() = default;

   void incRefCount() { m_refCount++; }
   // Returns the count left; the holder deletes the iterator at zero.
   int32_t decRefCount() { return --m_refCount; }
};
