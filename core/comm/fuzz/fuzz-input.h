// The fuzz targets' reader of structured inputs: bytes, big-endian words
// and counted runs taken in order, zeros once the input is used up, so
// that any input reads as some structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzInput
{
 public:
   FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
   bool empty() const { return m_position >= m_size; }
   uint8_t byte() { return empty() ? 0 : m_data[m_position++]; }
   uint16_t word() { return static_cast<uint16_t>((byte() << 8) | byte()); }
   uint32_t dword() { return (static_cast<uint32_t>(word()) << 16) | word(); }
   uint64_t qword() { return (static_cast<uint64_t>(dword()) << 32) | dword(); }
   // At most count bytes, fewer where the input ends.
   std::vector<uint8_t> bytes(size_t count)
   {
      std::vector<uint8_t> result;
      while ((result.size() < count) && !empty())
         result.push_back(byte());
      return result;
   }

 private:
   const uint8_t *m_data;
   size_t m_size;
   size_t m_position = 0;
};
