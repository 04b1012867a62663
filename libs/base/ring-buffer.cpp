// A byte queue in one circular buffer that grows by its step when a write does not fit.
#include "ovringbuf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

RingBuffer::RingBuffer(size_t initialSize, size_t growth)
    : m_data(static_cast<uint8_t *>(std::malloc(std::max<size_t>(initialSize, 1)))), m_capacity(std::max<size_t>(initialSize, 1)),
      m_growth(std::max<size_t>(growth, 1))
{
   if (m_data == nullptr)
      throw std::bad_alloc();
}

RingBuffer::~RingBuffer()
{
   std::free(m_data);
}

// Unwraps the content to the start of a larger block, keeping the growth step.
void RingBuffer::grow(size_t needed)
{
   size_t capacity = m_capacity + ((needed - m_capacity + m_growth - 1) / m_growth) * m_growth;
   auto data = static_cast<uint8_t *>(std::malloc(capacity));
   if (data == nullptr)
      throw std::bad_alloc();
   size_t first = std::min(m_size, m_capacity - m_readPos);
   std::memcpy(data, m_data + m_readPos, first);
   std::memcpy(data + first, m_data, m_size - first);
   std::free(m_data);
   m_data = data;
   m_capacity = capacity;
   m_readPos = 0;
}

void RingBuffer::write(const uint8_t *data, size_t size)
{
   if (m_size + size > m_capacity)
      grow(m_size + size);
   size_t writePos = (m_readPos + m_size) % m_capacity;
   size_t first = std::min(size, m_capacity - writePos);
   std::memcpy(m_data + writePos, data, first);
   std::memcpy(m_data, data + first, size - first);
   m_size += size;
}

size_t RingBuffer::read(uint8_t *buffer, size_t size)
{
   size_t count = std::min(size, m_size);
   size_t first = std::min(count, m_capacity - m_readPos);
   std::memcpy(buffer, m_data + m_readPos, first);
   std::memcpy(buffer + first, m_data, count - first);
   m_readPos = (m_readPos + count) % m_capacity;
   m_size -= count;
   if (m_size == 0)
      m_readPos = 0;
   return count;
}
