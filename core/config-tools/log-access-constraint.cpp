// The condition that keeps a log query to rows whose object the user may
// read: written over the shorter of the readable and unreadable event
// source lists, so it stays small for users who may read almost all or
// almost nothing.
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

String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId)
{
   return BuildLogObjectAccessConstraint(column, userId, [](const NetObj &) { return true; });
}

String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId, const std::function<bool(const NetObj &)> &admits)
{
   std::vector<uint32_t> allowed, denied;
   std::unique_ptr<SharedObjectArray<NetObj>> objects =
       g_idxObjectById.getObjects([](NetObj *object) { return IsEventSource(object->getObjectClass()); });
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (admits(*object) && object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         allowed.push_back(object->getId());
      else
         denied.push_back(object->getId());
   }
   if (denied.empty())
      return String();
   if (allowed.empty())
      return String(L"1=0");
   if (allowed.size() >= denied.size())
   {
      StringBuffer condition(L"NOT (");
      condition.append(IdListCondition(column, denied));
      condition.append(L')');
      return condition;
   }
   return IdListCondition(column, allowed);
}
