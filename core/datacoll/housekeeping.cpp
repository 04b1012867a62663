// What the housekeeper's run does with collected data: each target's
// clean-up pass, or on TimescaleDB with storage classes whole chunks
// dropped per class; then the sample attributes of computed items past
// their retention.
#include "ovcore-datacoll-housekeeping.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-storage.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-target-indexes.h"
#include "ovcore-dc-services.h"
#include "ovcore-objects-index.h"

#include <ovdb.h>
#include <ovlog.h>

#include <map>

static const wchar_t HOUSEKEEPER_TAG[] = L"housekeeper";

// Storage classes 1 to 5, at 0 to 4; 0: no item of the class seen.
struct CutoffTimes
{
   time_t items[DCI_STORAGE_CLASS_COUNT - 1] = {};
   time_t tables[DCI_STORAGE_CLASS_COUNT - 1] = {};
   // Class 0, the default retention, has no slot in the arrays; its cutoff is kept here.
   time_t defaultCutoff = 0;
};

// The kind is the first letter of the table family: i gives idata_sc_ and t gives tdata_sc_.
// TimescaleDB drops only chunks that lie wholly before the cutoff, so rows a little older can
// outlive it until their chunk has passed too.
static void DropChunks(db_handle_t *hdb, wchar_t kind, int storageClass, time_t cutoff)
{
   wchar_t query[256];
   swprintf(query, 256, L"SELECT drop_chunks('%lcdata_sc_%ls', to_timestamp(%lld))", kind, StorageClassName(storageClass),
            static_cast<long long>(cutoff));
   ovlog_debug_tag(HOUSEKEEPER_TAG, 5, L"Executing query \"%ls\"", query);
   DBQuery(hdb, query);
}

static void DropDataChunks(db_handle_t *hdb, CutoffTimes *cutoffs)
{
   *cutoffs = CutoffTimes();
   // A class's chunks hold rows of many targets, so every target is asked for its cutoffs before
   // the first chunk is dropped.
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &target : targets)
      static_cast<DataCollectionTarget &>(*target).calculateDciCutoffTimes(cutoffs->items, cutoffs->tables);
   cutoffs->defaultCutoff = time(nullptr) - static_cast<time_t>(DCObject::m_defaultRetentionTime) * 86400;
   DropChunks(hdb, L'i', 0, cutoffs->defaultCutoff);
   DropChunks(hdb, L't', 0, cutoffs->defaultCutoff);
   for (int storageClass = 1; storageClass < DCI_STORAGE_CLASS_COUNT; storageClass++)
   {
      // A cutoff of 0 must not reach the query as a time: the class had no item to set one, and
      // its chunks are left alone.
      if (cutoffs->items[storageClass - 1] != 0)
         DropChunks(hdb, L'i', storageClass, cutoffs->items[storageClass - 1]);
      if (cutoffs->tables[storageClass - 1] != 0)
         DropChunks(hdb, L't', storageClass, cutoffs->tables[storageClass - 1]);
   }
}

namespace
{
// Computed items grouped by their cutoff (seconds), each group deleted in
// statements of at most 500 items.
class SampleAttributeCleanup
{
 public:
   SampleAttributeCleanup(db_handle_t *hdb, const std::function<bool()> &throttle) : m_hdb(hdb), m_throttle(throttle) {}

   // False when the throttle stops the step.
   bool add(time_t cutoff, uint32_t itemId)
   {
      // The first item with a cutoff creates its group; later ones with the same cutoff join its
      // list.
      Group &group = m_groups[cutoff];
      if (!group.ids.isEmpty())
         group.ids.append(L",");
      group.ids.append(itemId);
      // Below 500 items nothing is deleted and the step goes on. Of 1200 items with one cutoff,
      // the 500th and the 1000th each trigger a delete, and finish deletes the last 200.
      return (++group.count < 500) || flush(cutoff, &group);
   }

   void finish(const std::atomic<bool> &shutdown)
   {
      // Groups that add has just flushed are still in the map with a count of 0 and are skipped,
      // since an empty IN list is not valid SQL. Shutdown is tested before each delete.
      for (auto &[cutoff, group] : m_groups)
         if (group.count > 0 && (shutdown.load() || !flush(cutoff, &group)))
            return;
   }

 private:
   struct Group
   {
      StringBuffer ids;
      int count = 0;
   };

   bool flush(time_t cutoff, Group *group)
   {
      // The cutoff is in seconds and the sample timestamps in milliseconds, hence the factor of
      // 1000.
      String query = String::format(L"DELETE FROM dci_sample_attributes WHERE sample_timestamp<%lld AND item_id IN (%ls)",
                                    static_cast<long long>(cutoff) * 1000, group->ids.cstr());
      ovlog_debug_tag(HOUSEKEEPER_TAG, 6, L"Executing query \"%ls\"", query.cstr());
      DBQuery(m_hdb, query.cstr());
      // The group stays in the map, so it is emptied for the next items with this cutoff.
      group->ids.clear();
      group->count = 0;
      return m_throttle();
   }

   db_handle_t *m_hdb;
   // Held by reference: the caller's function must outlive this object.
   const std::function<bool()> &m_throttle;
   std::map<time_t, Group> m_groups;
};

// The cutoff of a computed item's sample attributes; 0 to keep them all.
time_t SampleAttributeCutoff(const DCObject &item, const CutoffTimes *cutoffs, time_t now)
{
   // Cutoffs are passed only in the storage-class layout, where the attributes then go by the same
   // cutoffs as the dropped chunks. An item without custom retention counts as class 0 there.
   if (cutoffs != nullptr)
   {
      int storageClass = (item.getRetentionType() == DCI_RETENTION_CUSTOM) ? static_cast<int>(item.getStorageClass()) : 0;
      return (storageClass == 0) ? cutoffs->defaultCutoff : cutoffs->items[storageClass - 1];
   }
   // Without storage classes the item's own days count, with a custom retention below one day
   // raised to one: 0 days gives now - 86400.
   int32_t days = (item.getRetentionType() == DCI_RETENTION_CUSTOM) ? std::max(1, item.getRetentionTime())
                                                                      : static_cast<int32_t>(DCObject::m_defaultRetentionTime);
   return now - static_cast<time_t>(days) * 86400;
}
} // namespace

static void CleanSampleAttributes(db_handle_t *hdb, const CutoffTimes *cutoffs, const std::function<bool()> &throttle,
                                  const std::atomic<bool> &shutdown)
{
   // Read once for the whole step: items with equal retention then share one cutoff and so one
   // group. A fresh time per item would split them into many small deletes.
   time_t now = time(nullptr);
   SampleAttributeCleanup cleanup(hdb, throttle);
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &target : targets)
   {
      // Returning here skips finish, so the groups still filling are not deleted; their rows
      // remain past the cutoff for a later run.
      if (shutdown.load())
         return;
      SharedObjectArray<DCObject> items = static_cast<DataCollectionTarget &>(*target).getDCObjectsByFilter(
          [](DCObject *item)
          { return item->getType() == DCO_TYPE_ITEM && item->getOrigin() == DCI_ORIGIN_COMPUTED && item->getRetentionType() != DCI_RETENTION_NONE; },
          0);
      for (const std::shared_ptr<DCObject> &item : items)
      {
         time_t cutoff = SampleAttributeCutoff(*item, cutoffs, now);
         if (cutoff != 0 && !cleanup.add(cutoff, item->getId()))
            return;
      }
   }
   cleanup.finish(shutdown);
}

// With storage classes, the cutoffs worked out for dropping chunks are handed on to the sample
// attributes, and migrations come last. In the other layouts each target cleans its own data
// first, with the throttle called after each one.
void ClearCollectedData(db_handle_t *hdb, const std::function<bool()> &throttle, const std::atomic<bool> &shutdown)
{
   if (CurrentStorageLayout() == StorageLayout::StorageClasses)
   {
      CutoffTimes cutoffs;
      DropDataChunks(hdb, &cutoffs);
      ovlog_debug_tag(HOUSEKEEPER_TAG, 2, L"Clearing sample attributes of collected DCI data");
      CleanSampleAttributes(hdb, &cutoffs, throttle, shutdown);
      ovlog_debug_tag(HOUSEKEEPER_TAG, 2, L"Processing storage class migrations");
      ProcessStorageClassMigrations(hdb);
      return;
   }
   SharedObjectArray<NetObj> targets = AllDataCollectionTargets();
   for (const std::shared_ptr<NetObj> &target : targets)
   {
      // Leaving the loop still reaches the sample attribute step, which tests shutdown itself
      // before its first target.
      if (shutdown.load())
         break;
      static_cast<DataCollectionTarget &>(*target).cleanDCIData(hdb, throttle);
      throttle();
   }
   ovlog_debug_tag(HOUSEKEEPER_TAG, 2, L"Clearing sample attributes of collected DCI data");
   // Null cutoffs make each item's cutoff come from its retention days.
   CleanSampleAttributes(hdb, nullptr, throttle, shutdown);
}
