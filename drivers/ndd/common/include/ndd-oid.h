// The prefix test of driver ratings: an object id equal to a prefix or
// lying under it.
#pragma once

#include <ovsnmp-oid.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

// Identifiers shorter than the prefix never are.
bool IsUnderPrefix(const SNMP_ObjectId &oid, const uint32_t *prefix, size_t prefixLength);

template <size_t N> bool IsUnderPrefix(const SNMP_ObjectId &oid, const uint32_t (&prefix)[N])
{
   return IsUnderPrefix(oid, prefix, N);
}
