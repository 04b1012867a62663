// Object search by parent, zone, class, name and address over every object
// of the store. The walk goes over the index itself and writes each match
// as it meets it; the user's rights, the dearest test but the ancestor
// walk, are asked once per object and only of objects the cheaper tests
// kept.
#include "object-reads.h"
#include "result-answers.h"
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
   NameFilter name;
   InetAddress address;
   ObjectClassSet classes;

   bool isEmpty() const { return classes.empty() && !address.isValid() && name.isEmpty() && (parentId == 0) && (zoneUIN == 0); }

   // The tests that need no rights, in the order of their cost.
   bool matchesProperties(const NetObj &object) const
   {
      return ((zoneUIN == 0) || (object.getZoneUIN() == zoneUIN)) && MatchesClassSet(object, classes) && name.matches(object) &&
             (!address.isValid() || object.getPrimaryIpAddress().equals(address));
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
   json_t *request = RequireRequestDocument(context, "H_ObjectSearch");
   if (request == nullptr)
      return 400;

   SearchCriteria criteria;
   criteria.parentId = static_cast<uint32_t>(GetJsonInteger(request, "parent"));
   criteria.zoneUIN = static_cast<int32_t>(GetJsonInteger(request, "zoneUIN"));
   criteria.name = NameFilter(json_string_value(json_object_get(request, "name")));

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

   return AnswerObjectSummaries(
       context, [&](const NetObj &object) { return criteria.matchesProperties(object); },
       [&](const NetObj &object) { return (criteria.parentId == 0) || object.isParent(criteria.parentId); });
}
