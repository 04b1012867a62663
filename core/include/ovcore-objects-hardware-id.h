// The identifier a node's hardware gives it (the node lookups find nodes by
// it), compared byte for byte.
//
// Thread-safety: a value; copies are independent.
#pragma once

#include <cstddef>
#include <cstdint>

#define HARDWARE_ID_LENGTH 20

// Identifier derived from a node's hardware; all zero bytes when unknown.
class NodeHardwareId
{
 public:
   NodeHardwareId() = default;
   NodeHardwareId(const uint8_t *value, size_t length);

   bool isNull() const;
   bool equals(const NodeHardwareId &other) const;
   const uint8_t *value() const { return m_value; }
   size_t length() const { return m_length; }

 private:
   uint8_t m_value[HARDWARE_ID_LENGTH] = {};
   size_t m_length = 0;
};
