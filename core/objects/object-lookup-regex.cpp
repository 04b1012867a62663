// Finding the objects of a class whose names match a regular expression.
#include "ovcore-objects-class-index.h"
#include "ovcore-objects-lookup.h"
#include "object-lookup-filters.h"

#include <ovregex.h>

std::unique_ptr<SharedObjectArray<NetObj>> FindObjectsByRegex(const wchar_t *regex, int objectClass)
{
   WideRegex pattern(regex, true);
   if (!pattern.isValid())
      return nullptr;
   return ObjectIndexOfClass(objectClass).getObjects([&](NetObj *object)
                                                     { return IsLiveOfClass(*object, objectClass) && pattern.matches(object->getName()); });
}
