// An IP routing table as a host reports it: one record per route, in the
// order given, with the time it was read.
#pragma once

#include <ovarray.h>
#include <ovinetaddr.h>

#include <ctime>

struct ROUTE
{
   InetAddress destination; // with the route's prefix length
   InetAddress nextHop;
   uint32_t ifIndex;
   uint32_t routeType;
   uint32_t metric;
   uint32_t protocol;
};

class RoutingTable : public StructArray<ROUTE>
{
   time_t m_timestamp;

 public:
   explicit RoutingTable(int initialCapacity) : StructArray<ROUTE>(initialCapacity, 64), m_timestamp(time(nullptr)) {}

   time_t getTimestamp() const { return m_timestamp; }
};
