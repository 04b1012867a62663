// A byte queue in one circular buffer: writers append at the tail, readers
// take from the head, and the buffer grows by a fixed step when a write does
// not fit, so a producer never waits for its consumer.
//
// Not thread-safe: the owner guards it.
#pragma once

#include <cstddef>
#include <cstdint>

class RingBuffer
{
   uint8_t *m_data;
   size_t m_capacity;
   size_t m_growth;
   size_t m_readPos = 0;
   size_t m_size = 0;

   void grow(size_t needed);

 public:
   RingBuffer(size_t initialSize, size_t growth);
   ~RingBuffer();
   RingBuffer(const RingBuffer &) = delete;
   RingBuffer &operator=(const RingBuffer &) = delete;

   void write(const uint8_t *data, size_t size);
   // Takes up to size bytes; returns how many were taken.
   size_t read(uint8_t *buffer, size_t size);

   size_t size() const { return m_size; }
   bool isEmpty() const { return m_size == 0; }
};
