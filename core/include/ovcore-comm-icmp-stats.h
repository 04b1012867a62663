// The recent ICMP response times of one poll target of one object, kept in
// a fixed ring of samples (one per poll), and the minimum, maximum,
// average, last value, packet loss and jitter derived from them. Stored as
// one row of icmp_statistics per (object, poll target).
//
// Thread-safety: none of its own; the owner (the node) serialises access.
//
// Invariants: the ring has `period` slots (at least one); writePos is the
// slot the next sample goes to; a slot holds EMPTY, LOST or a response
// time of at most MAX_RESPONSE_TIME milliseconds.
#pragma once

#include <cstdint>
#include <vector>

struct db_handle_t;

// The statistic asked of a collector.
enum IcmpStatFunction : int
{
   ICMP_STAT_LAST = 0,
   ICMP_STAT_MIN = 1,
   ICMP_STAT_MAX = 2,
   ICMP_STAT_AVERAGE = 3,
   ICMP_STAT_LOSS = 4,
   ICMP_STAT_JITTER = 5
};

class IcmpStatCollector
{
 public:
   // A poll whose request timed out reports this response time.
   static constexpr uint32_t TIMEOUT = 10000;

   explicit IcmpStatCollector(int period);

   void update(uint32_t responseTime);
   // Keeps the newest samples that fit.
   void resize(int period);
   void recalculate();

   bool saveToDatabase(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget) const;
   // Which collector this is, for a later look-up that must not take
   // another made in its place for the same one.
   uint64_t serial() const { return m_serial; }
   // Counts the changes to its figures; a save remembers the count its
   // committed write held, so that an unchanged collector is not written.
   uint64_t changeCount() const { return m_changes; }
   bool isStoredAsIs() const { return m_storedChanges == m_changes; }
   void markStored(uint64_t changes) { m_storedChanges = changes; }
   // The stored statistics as they were saved and the newest stored samples
   // that fit the period; null when there is no row.
   static IcmpStatCollector *loadFromDatabase(db_handle_t *hdb, uint32_t objectId, const wchar_t *pollTarget, int period);

   uint32_t last() const { return m_lastResponseTime; }
   uint32_t minimum() const { return m_minResponseTime; }
   uint32_t maximum() const { return m_maxResponseTime; }
   uint32_t average() const { return m_avgResponseTime; }
   int32_t packetLoss() const { return m_packetLoss; }
   uint32_t jitter() const { return m_jitter; }
   int period() const { return m_period; }
   // No sample has reached the ring since it was made empty.
   bool isEmpty() const { return m_writePos == 0 && m_samples[m_period - 1] == EMPTY; }
   // Slots in array order, for the tests of the ring.
   const std::vector<uint16_t> &samples() const { return m_samples; }

   static constexpr uint16_t EMPTY = 0xFFFF;
   static constexpr uint16_t LOST = 0x0FFF;
   static constexpr uint16_t MAX_RESPONSE_TIME = 4094;

 private:
   // Slots from the oldest to the newest, empty ones included.
   std::vector<uint16_t> inTimeOrder() const;

   uint32_t m_lastResponseTime = 0;
   uint32_t m_minResponseTime = 0;
   uint32_t m_maxResponseTime = 0;
   uint32_t m_avgResponseTime = 0;
   int32_t m_packetLoss = 0;
   uint32_t m_jitter = 0;
   std::vector<uint16_t> m_samples;
   int m_writePos = 0;
   int m_period;
   uint64_t m_serial;
   // A new collector has no row yet: its count is ahead of the stored one.
   uint64_t m_changes = 1;
   uint64_t m_storedChanges = 0;
};
