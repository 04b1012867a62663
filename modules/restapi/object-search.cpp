// Object search by parent, zone, class, name and address over every object
// of the store.
#include "object-reads.h"
#include "object-filters.h"
#include "object-forms.h"

#include <ovcore-objects-classes.h>
#include <ovcore-objects-indexes.h>
#include <ovinetaddr.h>

namespace
{
struct SearchCriteria
{
   uint32_t parentId = 0;
   int32_t zoneUIN = 0;
   String name;
   InetAddress address;
   ObjectClassSet classes;

   bool isEmpty() const { return classes.empty() && !address.isValid() && name.isEmpty() && (parentId == 0) && (zoneUIN == 0); }

   // In the order of their cost, the ancestor walk last.
   bool matches(NetObj &object, uint32_t userId) const
   {
      return IsObjectVisible(object, userId) && ((zoneUIN == 0) || (object.getZoneUIN() == zoneUIN)) &&
             MatchesClassSet(object, classes) && MatchesNameFilter(object, name) &&
             (!address.isValid() || object.getPrimaryIpAddress().equals(address)) && ((parentId == 0) || object.isParent(parentId));
   }
};

// False when an element is no string, names no class or the generic class.
bool ReadSearchClasses(json_t *names, ObjectClassSet *classes)
{
   size_t index;
   json_t *element;
   json_array_foreach(names, index, element)
   {
      int objectClass = json_is_string(element) ? NetObj::getObjectClassByNameA(json_string_value(element)) : OBJECT_GENERIC;
      if (objectClass == OBJECT_GENERIC)
         return false;
      classes->insert(objectClass);
   }
   return true;
}
} // namespace

int H_ObjectSearch(Context *context)
{
   json_t *request = GetRequestDocumentOrLog(context, L"H_ObjectSearch");
   if (request == nullptr)
      return 400;

   SearchCriteria criteria;
   criteria.parentId = static_cast<uint32_t>(GetJsonInteger(request, "parent"));
   criteria.zoneUIN = static_cast<int32_t>(GetJsonInteger(request, "zoneUIN"));
   criteria.name = NameFilterFromUTF8(json_string_value(json_object_get(request, "name")));

   json_t *address = json_object_get(request, "ipAddress");
   if (json_is_string(address))
   {
      criteria.address = InetAddress::parse(json_string_value(address));
      if (!criteria.address.isValid())
      {
         context->setErrorResponse("Invalid IP address");
         return 400;
      }
   }

   json_t *classes = json_object_get(request, "class");
   if (json_is_array(classes) && !ReadSearchClasses(classes, &criteria.classes))
   {
      context->setErrorResponse("Invalid object class");
      return 400;
   }

   if (criteria.isEmpty())
   {
      context->setErrorResponse("At least one search criteria should be set");
      return 400;
   }

   uint32_t userId = context->getUserId();
   std::unique_ptr<SharedObjectArray<NetObj>> objects =
      g_idxObjectById.getObjects([&](NetObj *object) { return criteria.matches(*object, userId); });
   json_t *answer = ObjectSummariesWithRights(*objects, userId);
   context->setJsonResponse(answer);
   json_decref(answer);
   return 200;
}
