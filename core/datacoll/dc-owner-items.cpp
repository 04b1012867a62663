// Finding an owner's items. Lookups by identifier and name go through the
// owner's index, every other one scans the list under the shared lock;
// texts are compared on copies the item hands out under its own mutex.
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"

#include <ovlog.h>
#include <ovregex.h>
#include <ovsl-array.h>
#include <ovstrset.h>
#include <ovtext.h>

#include <algorithm>
#include <wchar.h>

// Takes no lock itself, so the caller must hold m_itemsLock, at least shared, while it runs. The
// first match in list order wins, and the result is a shared pointer of its own, so the item
// outlives the lock; no match gives null.
std::shared_ptr<DCObject> DataCollectionOwner::findDCObject(const std::function<bool(DCObject *)> &match) const
{
   auto item =
       std::find_if(m_items.begin(), m_items.end(), [&match](const std::shared_ptr<DCObject> &candidate) { return match(candidate.get()); });
   return (item != m_items.end()) ? *item : nullptr;
}

bool DataCollectionOwner::isDataCollectionSource(uint32_t nodeId) const
{
   m_itemsLock.readLock();
   bool source = findDCObject([nodeId](DCObject *candidate) { return candidate->getSourceNode() == nodeId; }) != nullptr;
   m_itemsLock.unlock();
   return source;
}

// The first match decides: a user without access to it gets nothing.
static std::shared_ptr<DCObject> CheckItemAccess(const std::shared_ptr<DCObject> &item, uint32_t userId, const wchar_t *operation)
{
   // A missing item passes through as null without a log line, while a refused one is logged and
   // then also becomes null. Callers therefore can't tell "not found" from "not allowed" by the
   // result.
   if (item == nullptr || item->hasAccess(userId))
      return item;
   ovlog_debug_tag(L"obj.dc", 6, L"DataCollectionOwner::%ls: denied access to DCObject %u for user %u", operation, item->getId(), userId);
   return nullptr;
}

// Pass lock as false only when the calling code already holds m_itemsLock, because the index may
// walk m_items to rebuild itself or to search after a miss.
std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectById(uint32_t itemId, uint32_t userId, bool lock) const
{
   if (lock)
      m_itemsLock.readLock();
   // The shared lock is enough even when this rebuilds the index, since the index guards its own
   // maps. The order is list lock first, index lock second, and code that takes both has to keep
   // it.
   std::shared_ptr<DCObject> item = m_itemIndex.findById(m_items, itemId);
   if (lock)
      m_itemsLock.unlock();
   return CheckItemAccess(item, userId, L"getDCObjectById");
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByFilter(const std::function<bool(DCObject *)> &filter, uint32_t userId,
                                                                   bool lock) const
{
   // With lock false the caller must already hold m_itemsLock. The filter runs under that lock, so
   // it must not try to change the list.
   if (lock)
      m_itemsLock.readLock();
   std::shared_ptr<DCObject> item = findDCObject(filter);
   if (lock)
      m_itemsLock.unlock();
   return CheckItemAccess(item, userId, L"getDCObjectByFilter");
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByGUID(const uuid &guid, uint32_t userId, bool lock) const
{
   return getDCObjectByFilter([&guid](DCObject *candidate) { return candidate->getGuid().equals(guid); }, userId, lock);
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByTemplateId(uint32_t templateItemId, uint32_t userId) const
{
   return getDCObjectByFilter([templateItemId](DCObject *candidate) { return candidate->getTemplateItemId() == templateItemId; }, userId);
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByName(const wchar_t *name, uint32_t userId) const
{
   return getDCObjectByName(name, [](DCObject *) { return true; }, userId);
}

// Items whose names differ only in case share one index entry: "CPU" and "cpu" are both kept under
// "cpu" and offered to the filter in list order. The first one accepted is the result, and only
// then is access checked, so a refused item is not replaced by the next one of that name.
std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByName(const wchar_t *name, const std::function<bool(DCObject *)> &filter,
                                                                 uint32_t userId) const
{
   m_itemsLock.readLock();
   // The filter is called while both the list lock and the index's own lock are held, so it should
   // stay short and not look up items of this owner by name or identifier.
   std::shared_ptr<DCObject> item = m_itemIndex.findByName(m_items, name, filter);
   m_itemsLock.unlock();
   return CheckItemAccess(item, userId, L"getDCObjectByFilter");
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByDescription(const wchar_t *description, uint32_t userId) const
{
   // The copy of the description is a temporary that lives until the whole comparison has ended,
   // which keeps the compared pointer valid.
   return getDCObjectByFilter([description](DCObject *candidate) { return wcscasecmp(candidate->getDescription(), description) == 0; },
                              userId);
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByTag(const wchar_t *tag, uint32_t userId) const
{
   return getDCObjectByFilter([tag](DCObject *candidate) { return wcscasecmp(candidate->getUserTag(), tag) == 0; }, userId);
}

std::shared_ptr<DCObject> DataCollectionOwner::getDCObjectByTagPattern(const wchar_t *pattern, uint32_t userId) const
{
   return getDCObjectByFilter([pattern](DCObject *candidate) { return MatchStringW(pattern, candidate->getUserTag(), false); }, userId);
}

SharedObjectArray<DCObject> DataCollectionOwner::getDCObjectsByFilter(const std::function<bool(DCObject *)> &filter, uint32_t userId) const
{
   SharedObjectArray<DCObject> result;
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      // Unlike in the single lookups, a refused item doesn't end the search; it is left out and
      // the scan goes on. Access is tested after the filter, so only matching items are logged as
      // denied.
      if (filter(item.get()) && (CheckItemAccess(item, userId, L"getDCObjectByFilter") != nullptr))
         result.add(item);
   }
   m_itemsLock.unlock();
   return result;
}

// Null means the expression did not compile, while an empty array means nothing matched or nothing
// was accessible. The caller owns the returned array.
SharedObjectArray<DCObject> *DataCollectionOwner::getDCObjectsByRegex(const wchar_t *regex, bool searchName, uint32_t userId) const
{
   WideRegex expression(regex, true);
   if (!expression.isValid())
      return nullptr;
   auto result = new SharedObjectArray<DCObject>();
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      SharedString text = searchName ? item->getName() : item->getDescription();
      // Access is tested first, so the expression is not run on items hidden from the user, and
      // they are left out without a log line.
      if (item->hasAccess(userId) && expression.matches(text))
         result->add(item);
   }
   m_itemsLock.unlock();
   return result;
}

// The caller owns the returned array, which is empty rather than null when the user can access
// nothing.
SharedObjectArray<DCObject> *DataCollectionOwner::getAllDCObjects(uint32_t userId) const
{
   auto result = new SharedObjectArray<DCObject>(m_items.size());
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (item->hasAccess(userId))
         result->add(item);
   }
   m_itemsLock.unlock();
   return result;
}

// A null pattern matches every text.
static bool MatchesPattern(const wchar_t *pattern, const SharedString &text)
{
   return (pattern == nullptr) || MatchStringW(pattern, text, false);
}

// All conditions must hold together, and a null pattern or a relatedObject of 0 switches its
// condition off. With three null patterns and relatedObject 42, the list receives every accessible
// item related to object 42.
void DataCollectionOwner::getAllDCObjectsForOVSL(OVSL_Array *list, OVSL_VM *vm, const wchar_t *name, const wchar_t *description,
                                                 const wchar_t *tag, uint32_t relatedObject, uint32_t userId) const
{
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
   {
      if (MatchesPattern(name, item->getName()) && MatchesPattern(description, item->getDescription()) &&
          MatchesPattern(tag, item->getUserTag()) && ((relatedObject == 0) || (item->getRelatedObject() == relatedObject)) &&
          item->hasAccess(userId))
         list->append(item->createOVSLObject(vm));
   }
   m_itemsLock.unlock();
}

// The callback returns false to stop. With three items and false at index 1, index 2 is not
// visited and the result is false; an empty list gives true. The callback runs under the shared
// lock, so it must not change the list.
bool DataCollectionOwner::enumDCObjects(bool (*callback)(const std::shared_ptr<DCObject> &item, uint32_t index, void *context),
                                        void *context) const
{
   bool completed = true;
   uint32_t index = 0;
   m_itemsLock.readLock();
   for (auto item = m_items.begin(); completed && (item != m_items.end()); ++item)
      completed = callback(*item, index++, context);
   m_itemsLock.unlock();
   return completed;
}

// No access check is made here. All items add to one set, so a script used by several of them
// appears once; the caller owns the set.
StringSet *DataCollectionOwner::getDCIScriptList() const
{
   auto scripts = new StringSet();
   m_itemsLock.readLock();
   for (const std::shared_ptr<DCObject> &item : m_items)
      item->getScriptDependencies(scripts);
   m_itemsLock.unlock();
   return scripts;
}
