// The condition that keeps a log query to rows whose object the user may
// read: the list of readable event sources, never the list of unreadable
// ones, since rows of objects that are gone (events kept after their
// object's deletion) are in neither list and must stay hidden.
#include "ovcore-config-tools-logs.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-indexes.h"

#include <algorithm>
#include <vector>

// Database parsers slow down or refuse IN lists beyond this length, and
// SQLite refuses a chain of 1000 equalities (its expression depth), so a
// longer list becomes IN lists of fewer ids joined by OR, in parentheses so
// that the chain stays one term of the caller's condition.
static const size_t MAX_IN_LIST_IDS = 1000;

static void AppendInList(StringBuffer *condition, const wchar_t *column, const uint32_t *ids, size_t count)
{
   condition->appendFormattedString(L"%ls IN (", column);
   for (size_t i = 0; i < count; i++)
   {
      if (i > 0)
         condition->append(L',');
      condition->append(ids[i]);
   }
   condition->append(L')');
}

static String IdListCondition(const wchar_t *column, const std::vector<uint32_t> &ids)
{
   StringBuffer condition;
   if (ids.size() < MAX_IN_LIST_IDS)
   {
      AppendInList(&condition, column, ids.data(), ids.size());
      return condition;
   }
   condition.append(L'(');
   for (size_t start = 0; start < ids.size(); start += MAX_IN_LIST_IDS - 1)
   {
      if (start > 0)
         condition.append(L" OR ");
      AppendInList(&condition, column, ids.data() + start, std::min(MAX_IN_LIST_IDS - 1, ids.size() - start));
   }
   condition.append(L')');
   return condition;
}

namespace
{
struct EventSources
{
   std::vector<uint32_t> readable;
   bool anyUnreadable = false;
};

EventSources SortEventSources(uint32_t userId, const std::function<bool(const NetObj &)> &admits)
{
   EventSources sources;
   std::unique_ptr<SharedObjectArray<NetObj>> objects =
       g_idxObjectById.getObjects([](NetObj *object) { return IsEventSource(object->getObjectClass()); });
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (admits(*object) && object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         sources.readable.push_back(object->getId());
      else
         sources.anyUnreadable = true;
   }
   return sources;
}

String ReadableSourcesCondition(const wchar_t *column, const std::vector<uint32_t> &readable)
{
   return readable.empty() ? String(L"1=0") : IdListCondition(column, readable);
}
} // namespace

String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId)
{
   EventSources sources = SortEventSources(userId, [](const NetObj &) { return true; });
   return sources.anyUnreadable ? ReadableSourcesCondition(column, sources.readable) : String();
}

String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId, const std::function<bool(const NetObj &)> &admits)
{
   return ReadableSourcesCondition(column, SortEventSources(userId, admits).readable);
}
