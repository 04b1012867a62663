// The items a data export holds: an explicit list decides alone (each item
// it cannot export is counted), otherwise the items under the root whose
// system tag matches a pattern; only numeric single-value items are
// exported, since a table or a text has no one number per sample.
#include "ovcore-datacoll-child-targets.h"
#include "ovcore-datacoll-history.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions-data-export.h"

#include <ovlog.h>
#include <ovtext.h>

#include <algorithm>

// Turns an export request into a sorted list of metric descriptions. SelectExportMetrics collects
// owner and item pairs by list or by tag, and both ways pass through AddExportCandidate, which
// holds the test for numeric items. ResolveExportTiers then sets the tier of each pair, and
// ResolveDataExportSelection runs the two in that order and copies the outcome into the caller's
// metrics. One rejected counter is passed down through the selection.
#define DATAEXPORT_DEBUG_TAG L"dataexport"

namespace
{
// The transformed type, or the collected one when that is "null".
int EffectiveDataType(const DCItem &item)
{
   return item.getTransformedDataType();
}

// One matching pattern is enough. An item without a tag is left out before the patterns are tried,
// so a pattern that accepts an empty text cannot select it.
bool MatchesTag(const DCObject &dci, const StringList &patterns)
{
   SharedString tag = dci.getSystemTag();
   if (tag.isEmpty())
      return false;
   for (const wchar_t *pattern : patterns)
      if (MatchStringW(pattern, tag.cstr(), false))
         return true;
   return false;
}

void AddExportCandidate(const std::shared_ptr<DataCollectionTarget> &owner, const std::shared_ptr<DCObject> &dci,
                        std::vector<ExportSelectionEntry> *entries, uint32_t *rejected)
{
   if (dci->getType() != DCO_TYPE_ITEM)
   {
      (*rejected)++;
      return;
   }
   // The cast relies on the type check above, which has turned tables away.
   if (EffectiveDataType(static_cast<const DCItem &>(*dci)) == DCI_DATA_TYPE_STRING)
   {
      ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 6, L"DCI \"%ls\" [%u] on %ls [%u] skipped (non-numeric)", dci->getDescription().cstr(), dci->getId(),
                      owner->getName(), owner->getId());
      (*rejected)++;
      return;
   }
   // The tier of 1 is a starting value that ResolveExportTiers overwrites.
   entries->push_back(ExportSelectionEntry{owner, dci, 1, std::string()});
}

void SelectExplicit(const DataExportRequest &request, uint32_t userId, std::vector<ExportSelectionEntry> *entries, uint32_t *rejected)
{
   for (uint64_t packed : request.dciList)
   {
      // The low 32 bits name the object and the high 32 bits the item: 0x0000000700000064 is item
      // 7 on object 100.
      std::shared_ptr<NetObj> object = FindObjectById(static_cast<uint32_t>(packed & 0xFFFFFFFF));
      // The null test must come first and the target test before the cast below. A missing object,
      // one of another kind and one the user may not read are counted alike, so the count does not
      // tell them apart.
      if ((object == nullptr) || !object->isDataCollectionTarget() || !object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      {
         (*rejected)++;
         continue;
      }
      auto owner = std::static_pointer_cast<DataCollectionTarget>(object);
      std::shared_ptr<DCObject> dci = owner->getDCObjectById(static_cast<uint32_t>(packed >> 32), userId);
      if (dci == nullptr)
         (*rejected)++;
      else
         AddExportCandidate(owner, dci, entries, rejected);
   }
}

void SelectByTags(const DataExportRequest &request, uint32_t userId, std::vector<ExportSelectionEntry> *entries, uint32_t *rejected)
{
   std::shared_ptr<NetObj> root = FindObjectById(request.rootObjectId);
   // Without a root or a pattern nothing is selected, and the rejected count stays as it is.
   if ((root == nullptr) || request.tagPatterns.isEmpty())
      return;
   SharedObjectArray<DataCollectionTarget> owners;
   // The root itself takes part when it is a target, ahead of the targets added below it.
   if (root->isDataCollectionTarget())
      owners.add(std::static_pointer_cast<DataCollectionTarget>(root));
   AddChildDCTargetsToList(*root, &owners, userId);
   for (int i = 0; i < owners.size(); i++)
   {
      std::shared_ptr<DataCollectionTarget> owner = owners.getShared(i);
      // An owner the user may not read is passed over without being counted, unlike in
      // SelectExplicit, since the request did not name it.
      if (!owner->checkAccessRights(userId, OBJECT_ACCESS_READ))
         continue;
      // The array returned is owned here and freed at the end of each pass.
      std::unique_ptr<SharedObjectArray<DCObject>> items(owner->getAllDCObjects(userId));
      for (int k = 0; k < items->size(); k++)
      {
         std::shared_ptr<DCObject> dci = items->getShared(k);
         if (MatchesTag(*dci, request.tagPatterns))
            AddExportCandidate(owner, dci, entries, rejected);
      }
   }
}
} // namespace

void SelectExportMetrics(const DataExportRequest &request, uint32_t userId, std::vector<ExportSelectionEntry> *entries, uint32_t *rejected)
{
   // Entries already in the vector keep their place, as new ones are added and sorted behind them.
   // The position is kept as an index because growing the vector would invalidate an iterator.
   size_t first = entries->size();
   if (!request.dciList.empty())
      SelectExplicit(request, userId, entries, rejected);
   else
      SelectByTags(request, userId, entries, rejected);
   std::stable_sort(entries->begin() + static_cast<std::ptrdiff_t>(first), entries->end(),
                    [](const ExportSelectionEntry &a, const ExportSelectionEntry &b)
                    {
                       // Orders by owner, then by item: (20, 3), (10, 9), (10, 4) becomes (10, 4),
                       // (10, 9), (20, 3).
                       return (a.owner->getId() != b.owner->getId()) ? (a.owner->getId() < b.owner->getId()) : (a.dci->getId() < b.dci->getId());
                    });
}

void ResolveExportTiers(const DataExportRequest &request, std::vector<ExportSelectionEntry> *entries)
{
   // Read once before the loop, so that one limit applies to the whole export.
   int32_t maxPoints = ConfigReadInt(L"DataCollection.Aggregation.MaxAutoSelectPoints", 5000);
   for (ExportSelectionEntry &entry : *entries)
   {
      // The flags tell ResolveDciTier which aggregate tables the owner has, hourly for true and
      // daily for false, so they are built anew for each entry.
      uint32_t flags = (entry.owner->hasAggregateTable(true) ? ODF_HAS_IDATA_1H_TABLE : 0) |
                       (entry.owner->hasAggregateTable(false) ? ODF_HAS_IDATA_1D_TABLE : 0);
      entry.tier = static_cast<int32_t>(
          ResolveDciTier(static_cast<DciTier>(request.tier), *entry.dci, DCO_TYPE_ITEM, request.timeFrom, request.timeTo, flags, maxPoints));
   }
}

void ResolveDataExportSelection(const DataExportRequest &request, uint32_t userId, std::vector<DataExportMetricInfo> &metrics,
                                uint32_t *rejected)
{
   *rejected = 0;
   std::vector<ExportSelectionEntry> entries;
   SelectExportMetrics(request, userId, &entries, rejected);
   ResolveExportTiers(request, &entries);
   metrics.clear();
   for (const ExportSelectionEntry &entry : entries)
   {
      // The cast holds because AddExportCandidate lets no other type into the entries.
      const auto &item = static_cast<const DCItem &>(*entry.dci);
      DataExportMetricInfo info;
      info.ownerId = entry.owner->getId();
      info.dciId = item.getId();
      info.tag = item.getSystemTag().cstr();
      info.name = item.getName().cstr();
      info.description = item.getDescription().cstr();
      info.unit = item.getUnitName().cstr();
      info.origin = item.getOrigin();
      // This is the same type the selection tested, so a text type does not appear here.
      info.dataType = EffectiveDataType(item);
      info.tier = entry.tier;
      metrics.push_back(std::move(info));
   }
}
