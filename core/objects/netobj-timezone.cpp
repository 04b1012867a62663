// An object's time zone lives in the inheritable custom attribute
// "$$timeZone" as "<name>|<rule>", so a container's zone reaches everything
// below it that sets none of its own.
#include "ovcore-netobj.h"

#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

static const wchar_t TIME_ZONE_ATTRIBUTE[] = L"$$timeZone";

bool NetObj::readTimeZoneAttribute(wchar_t *name, size_t nameSize, char *rule, size_t ruleSize, uint32_t *sourceObjectId) const
{
   CustomAttribute attr = getInheritableCustomAttribute(TIME_ZONE_ATTRIBUTE);
   const wchar_t *value = attr.value.cstr();
   const wchar_t *separator = (value != nullptr) ? wcschr(value, L'|') : nullptr;
   if (separator == nullptr)
      return false;
   if (name != nullptr)
   {
      size_t length = std::min(static_cast<size_t>(separator - value), nameSize - 1);
      wmemcpy(name, value, length);
      name[length] = 0;
   }
   if (rule != nullptr)
      wchar_to_utf8(separator + 1, -1, rule, ruleSize);
   if (sourceObjectId != nullptr)
      *sourceObjectId = (attr.isInherited() && !attr.isRedefined()) ? attr.sourceObject : 0;
   return true;
}

SharedString NetObj::getTimeZone() const
{
   wchar_t name[64];
   return readTimeZoneAttribute(name, 64, nullptr, 0, nullptr) ? SharedString(name) : SharedString();
}

uint32_t NetObj::getTimeZoneSourceObjectId() const
{
   uint32_t sourceObjectId = 0;
   return readTimeZoneAttribute(nullptr, 0, nullptr, 0, &sourceObjectId) ? sourceObjectId : 0;
}

void NetObj::clearTimeZone()
{
   deleteCustomAttribute(TIME_ZONE_ATTRIBUTE);
}

uint32_t NetObj::checkTimeZone(const wchar_t *name, const wchar_t *) const
{
   return ((name == nullptr) || (name[0] == 0)) ? RCC_INVALID_ARGUMENT : RCC_INVALID_TIME_ZONE;
}

uint32_t NetObj::setTimeZone(const wchar_t *name, const wchar_t *rule)
{
   return checkTimeZone(name, rule);
}
