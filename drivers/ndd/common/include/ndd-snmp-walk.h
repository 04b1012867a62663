// A table walk whose root a driver writes as a list of numbers, the form in
// which most driver tables name their columns.
#pragma once

#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>

#include <cstdint>
#include <vector>

// The SNMP library's walk over the root, both of its flags off; returns
// its result code (0 when the walk completed). The handler's 0 goes on.
uint32_t SnmpWalk(SNMP_Transport *transport, const std::vector<uint32_t> &root, const SnmpWalkHandler &handler);

// A list that a walk filled: itself when the walk completed (rc 0), else
// deleted, and null.
template <typename List> List *ListUnlessFailed(List *list, uint32_t rc)
{
   if (rc == SNMP_ERR_SUCCESS)
      return list;
   delete list;
   return nullptr;
}
