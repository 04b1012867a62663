// One proxy node of a zone with what the zone knows of it: whether its agent
// can serve now, how many objects are assigned to it and how loaded its
// agent is. The zone's proxy index owns the records through shared
// references, so a record dropped from the index lives on while a selection
// or health check still works on it. Nothing but the node identifier is
// stored: every measure starts at zero at each server start.
//
// Thread-safety: selections, load updates and the health check read and
// write the fields from different threads without a common lock, so each
// field is atomic on its own; a reader may see old and new measures mixed.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

class ZoneProxy
{
 public:
   explicit ZoneProxy(uint32_t nodeId) : nodeId(nodeId) {}
   ZoneProxy(const ZoneProxy &) = delete;
   ZoneProxy &operator=(const ZoneProxy &) = delete;

   // Objects keep their proxy slots across a restart while the counts start
   // from 0, so more releases than assignments can come: the count stops at
   // 0 rather than wrap round and make the proxy look overloaded.
   void assign() { assignments.fetch_add(1); }
   void releaseAssignment();

   // One sample of the agent's load metrics, each negative when the agent
   // did not give it: the CPU and data collector loads replace the old
   // ones, the queue size enters the moving average of the sender load.
   void applyLoadSample(double cpu, double dataCollector, int32_t queueSize);

   const uint32_t nodeId;
   std::atomic<bool> isAvailable{false};
   std::atomic<uint32_t> assignments{0};
   // Moving average of the data collector queue size, 11 fractional bits.
   std::atomic<int64_t> rawDataSenderLoad{0};
   std::atomic<double> cpuLoad{0};
   std::atomic<double> dataCollectorLoad{0};
   std::atomic<double> dataSenderLoad{0};
   std::atomic<double> dataSenderLoadTrend{0};
   std::atomic<time_t> loadBalanceTimestamp{0};
};
