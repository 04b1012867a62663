// The comparisons of a node's hardware identifier.
#include "ovcore-objects-hardware-id.h"

#include <algorithm>
#include <cstring>

// Stores at most HARDWARE_ID_LENGTH bytes, dropping the rest; ids are equal only when both length
// and bytes match.
NodeHardwareId::NodeHardwareId(const uint8_t *value, size_t length) : m_length(std::min<size_t>(length, HARDWARE_ID_LENGTH))
{
   memcpy(m_value, value, m_length);
}

bool NodeHardwareId::isNull() const
{
   // An id of length 0 also counts as null, since all_of is true for an empty range.
   return std::all_of(m_value, m_value + m_length, [](uint8_t b) { return b == 0; });
}

bool NodeHardwareId::equals(const NodeHardwareId &other) const
{
   return m_length == other.m_length && memcmp(m_value, other.m_value, m_length) == 0;
}
