// Instance items made from OpenTelemetry prototypes the first time a series
// arrives, and found again through the instance cache.
#include "otlp-instances.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovlog.h>
#include <ovstrmap.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <array>
#include <cwchar>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace
{
// Finds the data collection item for an incoming metric series, creating it from a prototype when
// none exists. ResolveOTelInstance tries the node's prototypes in turn, and ResolveWithPrototype
// goes from the instance cache to a search of the node's items and finally to CreateInstance. A
// second cache, used through SeenSeriesItem and RememberSeriesItem, maps a whole series straight
// to its item while the node's item change count stands still. Both caches hold ids, not objects,
// so each hit is looked up on the node again.
struct InstanceCacheEntry
{
   uint32_t dciId;
   uint32_t nodeId;
};

// Guards s_instanceCache and is held only around map access, never while the node is asked for an
// item.
std::mutex s_cacheMutex;
std::unordered_map<std::string, InstanceCacheEntry> s_instanceCache;

// The item a series went to, kept with the node's item change count of
// the moment its search began: while the count stands still the search
// would find the same item.
struct SeriesEntry
{
   uint32_t nodeId;
   uint32_t dciId;
   uint64_t itemChanges;
};
// Lookups take this lock shared, so requests can check known series in parallel; only storing and
// clearing entries take it exclusively.
std::shared_mutex s_seriesMutex;
std::unordered_map<std::string, SeriesEntry> s_seriesCache;

// Serialises the search for an existing instance with the creation of a
// new one, so two requests meeting a new series make one item.
std::array<std::mutex, 64> s_nodeLocks;
// Nodes share locks by remainder: nodes 5 and 69 both use lock 5. Sharing costs some waiting but
// does not affect correctness.
std::mutex &NodeLock(uint32_t nodeId)
{
   return s_nodeLocks[nodeId % s_nodeLocks.size()];
}

void CacheInstance(const std::string &key, uint32_t dciId, uint32_t nodeId)
{
   std::lock_guard<std::mutex> lock(s_cacheMutex);
   s_instanceCache[key] = InstanceCacheEntry{dciId, nodeId};
}

// Trusts an entry only if its item still exists on the node and is active. Otherwise the entry is
// erased and null sends the caller on to the full search, which tells a disabled item from a
// missing one.
std::shared_ptr<DCObject> CachedInstance(const Node &node, const std::string &key, const std::string &metricName, const String &instanceKey)
{
   uint32_t dciId;
   {
      std::lock_guard<std::mutex> lock(s_cacheMutex);
      auto entry = s_instanceCache.find(key);
      if (entry == s_instanceCache.end())
         return nullptr;
      dciId = entry->second.dciId;
   }
   std::shared_ptr<DCObject> dci = node.getDCObjectById(dciId, 0);
   if ((dci != nullptr) && (dci->getStatus() == ITEM_STATUS_ACTIVE))
   {
      ovlog_debug_tag(OTLP_DEBUG_TAG, 7, L"Instance cache hit for metric %hs instance \"%ls\" -> DCI %u", metricName.c_str(),
                      instanceKey.cstr(), dciId);
      return dci;
   }
   std::lock_guard<std::mutex> lock(s_cacheMutex);
   s_instanceCache.erase(key);
   return nullptr;
}

// Runs with the node's lock held by ResolveWithPrototype. It returns null when the prototype's
// filter rejects the instance or no id can be obtained, and in both cases nothing has been added
// to the node.
std::shared_ptr<DCObject> CreateInstance(const std::shared_ptr<Node> &node, DCObject *prototype, const String &instanceKey,
                                         const String &displayName, bool *filteredOut)
{
   StringMap instances;
   instances.set(instanceKey, displayName);
   std::unique_ptr<StringObjectMap<InstanceDiscoveryData>> filtered(prototype->filterInstanceList(&instances));
   if ((filtered == nullptr) || filtered->isEmpty())
   {
      ovlog_debug_tag(OTLP_DEBUG_TAG, 5, L"Instance \"%ls\" filtered out for OTel prototype DCI %u on node %ls [%u]", instanceKey.cstr(),
                      prototype->getId(), node->getName(), node->getId());
      *filteredOut = true;
      return nullptr;
   }
   *filteredOut = false;
   // Only one instance was given to the filter, so the first entry of the result is the one to
   // use.
   const InstanceDiscoveryData *entry = nullptr;
   for (auto pair : *filtered)
   {
      entry = pair.value;
      break;
   }
   uint32_t id = CreateUniqueId(IDG_ITEM);
   if (id == 0)
      return nullptr;
   DCObject *instance = prototype->clone();
   // The prototype id, the discovery method IDM_NONE and the instance key set here are what the
   // search in ResolveWithPrototype compares. If one of them changes, existing instances are no
   // longer found and duplicates appear. IDM_NONE also keeps the copy out of the prototypes that
   // ResolveOTelInstance collects.
   instance->setTemplateId(node->getId(), prototype->getId());
   instance->setInstanceName(entry->getInstanceName());
   instance->setInstanceDiscoveryMethod(IDM_NONE);
   instance->setInstanceDiscoveryData(instanceKey);
   instance->setInstanceFilter(nullptr);
   // Expansion follows the calls that set the instance name and key, so that it works on the new
   // instance's values and not on the prototype's.
   instance->expandInstance();
   instance->setRelatedObject(entry->getRelatedObject());
   instance->changeBinding(id, node, false);
   node->addDCObject(instance, false, true);
   // Reading the item back by id gives the caller shared ownership of what the node actually
   // holds, or null if it is not there.
   return node->getDCObjectById(id, 0);
}

// What one prototype gives the series: its instance item, or none to try
// the next prototype.
std::shared_ptr<DCObject> ResolveWithPrototype(const std::shared_ptr<Node> &node, DCObject *prototype, const std::string &metricName,
                                               const AttributeMap &attributes)
{
   SharedString data = prototype->getInstanceDiscoveryData();
   if (data.isEmpty())
      return nullptr;
   // The specification supplies the metric name pattern and the attribute keys that tell instances
   // apart. Attributes outside those keys do not separate instances, so several series can end up
   // at the same item.
   OTelPrototypeSpec spec = ParsePrototypeSpec(data.cstr());
   std::wstring wideName = UTF8ToWide(metricName.c_str());
   if (!MatchStringW(spec.pattern.cstr(), wideName.c_str(), false))
      return nullptr;
   String instanceKey = BuildInstanceKey(metricName, attributes, spec.keys);
   std::string cacheKey = InstanceCacheKey(node->getId(), metricName, instanceKey);
   std::shared_ptr<DCObject> dci = CachedInstance(*node, cacheKey, metricName, instanceKey);
   if (dci != nullptr)
      return dci;

   // The cache check above runs without this lock, so another request may have created the
   // instance in the meantime. The search must therefore be repeated under the lock, and the lock
   // must stay held until the new item has been added.
   std::lock_guard<std::mutex> nodeLock(NodeLock(node->getId()));
   uint32_t prototypeId = prototype->getId();
   dci = node->getDCObjectByFilter(
       [prototypeId, &instanceKey](DCObject *item)
       {
          return (item->getTemplateItemId() == prototypeId) && (item->getInstanceDiscoveryMethod() == IDM_NONE) &&
                 !wcscmp(item->getInstanceDiscoveryData().cstr(), instanceKey.cstr());
       },
       0);
   if (dci != nullptr)
   {
      // A disabled instance is neither cached nor created again; null makes the caller go on to
      // the next prototype.
      if (dci->getStatus() == ITEM_STATUS_DISABLED)
      {
         ovlog_debug_tag(OTLP_DEBUG_TAG, 6,
                         L"Existing instance DCI %u for metric %hs instance \"%ls\" on node %ls [%u] is disabled, ignoring data point",
                         dci->getId(), metricName.c_str(), instanceKey.cstr(), node->getName(), node->getId());
         return nullptr;
      }
      CacheInstance(cacheKey, dci->getId(), node->getId());
      ovlog_debug_tag(OTLP_DEBUG_TAG, 6, L"Found existing instance DCI %u for metric %hs instance \"%ls\" on node %ls [%u]", dci->getId(),
                      metricName.c_str(), instanceKey.cstr(), node->getName(), node->getId());
      return dci;
   }

   bool filteredOut;
   dci = CreateInstance(node, prototype, instanceKey, BuildInstanceDisplayName(spec, instanceKey, attributes), &filteredOut);
   if (dci != nullptr)
   {
      // Only a created item is cached. A rejected instance leaves no entry, so its filter is run
      // again whenever the series gets this far.
      CacheInstance(cacheKey, dci->getId(), node->getId());
      ovlog_debug_tag(OTLP_DEBUG_TAG, 4, L"Created OTel instance DCI %u (instance=\"%ls\", name=\"%ls\") from prototype %u on node %ls [%u]",
                      dci->getId(), instanceKey.cstr(), dci->getName().cstr(), prototypeId, node->getName(), node->getId());
   }
   return dci;
}
} // namespace

// The first prototype that yields an item wins, so with overlapping patterns the order of the
// node's list decides. Null means that no prototype matched or that each match was filtered out,
// disabled or could not be created.
std::shared_ptr<DCObject> ResolveOTelInstance(const std::shared_ptr<Node> &node, const std::string &metricName, const AttributeMap &attributes)
{
   SharedObjectArray<DCObject> prototypes = node->getDCObjectsByFilter(
       [](DCObject *item) { return (item->getInstanceDiscoveryMethod() == IDM_OTLP) && (item->getStatus() != ITEM_STATUS_DISABLED); }, 0);
   for (int i = 0; i < prototypes.size(); i++)
   {
      std::shared_ptr<DCObject> dci = ResolveWithPrototype(node, prototypes.get(i), metricName, attributes);
      if (dci != nullptr)
         return dci;
   }
   return nullptr;
}

// Builds a binary key from the raw node id, the metric name and the attributes in the map's order.
// Each text is preceded by its length, so the pairs "ab", "c" and "a", "bc" give different keys.
// The integers are in the machine's byte order, which is enough for a key used in memory.
std::string SeriesKey(uint32_t nodeId, const std::string &metricName, const AttributeMap &attributes)
{
   std::string key(reinterpret_cast<const char *>(&nodeId), sizeof(nodeId));
   auto append = [&key](const std::string &text)
   {
      uint32_t size = static_cast<uint32_t>(text.size());
      key.append(reinterpret_cast<const char *>(&size), sizeof(size));
      key.append(text);
   };
   append(metricName);
   for (const auto &attribute : attributes)
   {
      append(attribute.first);
      append(attribute.second);
   }
   return key;
}

// An entry stored at change count 7 is a miss once the node stands at 8, because another item
// might now be the right one. A stale entry stays in the map until RememberSeriesItem overwrites
// it or the cache is cleared.
std::shared_ptr<DCObject> SeenSeriesItem(const Node &node, const std::string &seriesKey, uint64_t itemChanges)
{
   uint32_t dciId;
   {
      std::shared_lock<std::shared_mutex> lock(s_seriesMutex);
      auto entry = s_seriesCache.find(seriesKey);
      if ((entry == s_seriesCache.end()) || (entry->second.itemChanges != itemChanges))
         return nullptr;
      dciId = entry->second.dciId;
   }
   std::shared_ptr<DCObject> dci = node.getDCObjectById(dciId, 0);
   return ((dci != nullptr) && (dci->getStatus() == ITEM_STATUS_ACTIVE)) ? dci : nullptr;
}

// The count passed in must have been read before the search began. If items change during the
// search, the entry is then already out of date and the next lookup misses, instead of keeping an
// outdated answer.
void RememberSeriesItem(const std::string &seriesKey, const Node &node, const DCObject &dci, uint64_t itemChanges)
{
   std::unique_lock<std::shared_mutex> lock(s_seriesMutex);
   s_seriesCache[seriesKey] = SeriesEntry{node.getId(), dci.getId(), itemChanges};
}

// Walks both maps in full, since neither can be looked up by node id alone. The two locks are
// taken one after the other and never together, so no lock order has to be kept.
void InvalidateInstanceCache(uint32_t nodeId)
{
   {
      std::lock_guard<std::mutex> lock(s_cacheMutex);
      // Erasing returns the next valid iterator, so the loop moves on in the expression and not in
      // its header.
      for (auto entry = s_instanceCache.begin(); entry != s_instanceCache.end();)
         entry = (entry->second.nodeId == nodeId) ? s_instanceCache.erase(entry) : std::next(entry);
   }
   {
      std::unique_lock<std::shared_mutex> lock(s_seriesMutex);
      for (auto entry = s_seriesCache.begin(); entry != s_seriesCache.end();)
         entry = (entry->second.nodeId == nodeId) ? s_seriesCache.erase(entry) : std::next(entry);
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 5, L"Invalidated instance cache for node [%u]", nodeId);
}

void StartInstanceDiscovery()
{
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP instance discovery engine initialized");
}

// Empties the caches only; the items stay on their nodes and can be found again by the search.
void ShutdownInstanceDiscovery()
{
   {
      std::lock_guard<std::mutex> lock(s_cacheMutex);
      s_instanceCache.clear();
   }
   {
      std::unique_lock<std::shared_mutex> lock(s_seriesMutex);
      s_seriesCache.clear();
   }
   ovlog_debug_tag(OTLP_DEBUG_TAG, 1, L"OTLP instance discovery engine shut down");
}
