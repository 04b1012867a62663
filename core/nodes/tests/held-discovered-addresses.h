// Stage 1 of discovery replaced by a holder (SetDiscoveryStage1Job
// (HoldRecord)), so that what admission let in stays queued for a test to
// look at; DropHeldRecords releases the keys and deletes the records.
#pragma once

#include <ovcore-topology-discovery-queue.h>

#include <mutex>
#include <string>
#include <vector>

inline std::mutex &HeldRecordsLock()
{
   static std::mutex lock;
   return lock;
}

inline std::vector<DiscoveredAddress *> &HeldRecordList()
{
   static std::vector<DiscoveredAddress *> records;
   return records;
}

inline void HoldRecord(DiscoveredAddress *record)
{
   std::lock_guard<std::mutex> guard(HeldRecordsLock());
   HeldRecordList().push_back(record);
}

inline size_t HeldCount()
{
   std::lock_guard<std::mutex> guard(HeldRecordsLock());
   return HeldRecordList().size();
}

// The n-th held record; valid until DropHeldRecords.
inline const DiscoveredAddress *HeldRecord(size_t n)
{
   std::lock_guard<std::mutex> guard(HeldRecordsLock());
   return (n < HeldRecordList().size()) ? HeldRecordList()[n] : nullptr;
}

// "address@zone" of each held record, in the order held.
inline std::vector<std::wstring> HeldAddresses()
{
   std::lock_guard<std::mutex> guard(HeldRecordsLock());
   std::vector<std::wstring> addresses;
   for (DiscoveredAddress *record : HeldRecordList())
      addresses.push_back(std::wstring(record->ipAddr.toString().cstr()) + L"@" + std::to_wstring(record->zoneUIN));
   return addresses;
}

inline void DropHeldRecords()
{
   std::lock_guard<std::mutex> guard(HeldRecordsLock());
   for (DiscoveredAddress *record : HeldRecordList())
   {
      ReleaseDiscoveredAddress(*record);
      delete record;
   }
   HeldRecordList().clear();
}
