// The condition that keeps a log query to rows whose object the user may
// read: written over the shorter of the readable and unreadable event
// source lists, so it stays small for users who may read almost all or
// almost nothing.
#include "ovcore-config-tools-logs.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-indexes.h"

#include <vector>

// Database parsers slow down or refuse IN lists beyond this length; a chain
// of equalities has no such limit.
static const size_t MAX_IN_LIST_IDS = 1000;

static String IdListCondition(const wchar_t *column, const std::vector<uint32_t> &ids)
{
   StringBuffer condition;
   if (ids.size() < MAX_IN_LIST_IDS)
   {
      condition.appendFormattedString(L"%ls IN (", column);
      for (size_t i = 0; i < ids.size(); i++)
      {
         if (i > 0)
            condition.append(L',');
         condition.append(ids[i]);
      }
      condition.append(L')');
      return condition;
   }
   for (size_t i = 0; i < ids.size(); i++)
   {
      if (i > 0)
         condition.append(L"OR");
      condition.appendFormattedString(L"(%ls=%u)", column, ids[i]);
   }
   return condition;
}

String BuildLogObjectAccessConstraint(const wchar_t *column, uint32_t userId)
{
   std::vector<uint32_t> allowed, denied;
   std::unique_ptr<SharedObjectArray<NetObj>> objects =
       g_idxObjectById.getObjects([](NetObj *object) { return IsEventSource(object->getObjectClass()); });
   for (const std::shared_ptr<NetObj> &object : *objects)
   {
      if (object->checkAccessRights(userId, OBJECT_ACCESS_READ))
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
