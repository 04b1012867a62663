// An object's time zone lives in the inheritable custom attribute
// "$$timeZone" as "<name>|<rule>", so a container's zone reaches everything
// below it that sets none of its own.
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovtimezone.h>
#include <ovunicode.h>

static const wchar_t TIME_ZONE_ATTRIBUTE[] = L"$$timeZone";
static const wchar_t TIME_ZONE_TAG[] = L"obj.data";

// Splits the attribute at its first "|". Each output is optional and skipped when null. Returns
// false, with the outputs untouched, when the attribute has no value or no separator.
bool NetObj::readTimeZoneAttribute(wchar_t *name, size_t nameSize, char *rule, size_t ruleSize, uint32_t *sourceObjectId) const
{
   CustomAttribute attr = getInheritableCustomAttribute(TIME_ZONE_ATTRIBUTE);
   const wchar_t *value = attr.value.cstr();
   const wchar_t *separator = (value != nullptr) ? wcschr(value, L'|') : nullptr;
   if (separator == nullptr)
      return false;
   if (name != nullptr)
   {
      // Cuts a long name to fit: a buffer of 64 takes 63 characters and the terminator. A non-null
      // name needs a nameSize of at least 1, since nameSize - 1 would wrap around at 0.
      size_t length = std::min(static_cast<size_t>(separator - value), nameSize - 1);
      wmemcpy(name, value, length);
      name[length] = 0;
   }
   if (rule != nullptr)
      wchar_to_utf8(separator + 1, -1, rule, ruleSize);
   // Gives the source object only for a value that is purely inherited; one set or redefined on
   // this object gives 0.
   if (sourceObjectId != nullptr)
      *sourceObjectId = (attr.isInherited() && !attr.isRedefined()) ? attr.sourceObject : 0;
   return true;
}

SharedString NetObj::getTimeZone() const
{
   wchar_t name[64];
   return readTimeZoneAttribute(name, 64, nullptr, 0, nullptr) ? SharedString(name) : SharedString();
}

// Zero has two meanings here: the zone is this object's own, or there is no usable zone at all.
uint32_t NetObj::getTimeZoneSourceObjectId() const
{
   uint32_t sourceObjectId = 0;
   return readTimeZoneAttribute(nullptr, 0, nullptr, 0, &sourceObjectId) ? sourceObjectId : 0;
}

void NetObj::clearTimeZone()
{
   deleteCustomAttribute(TIME_ZONE_ATTRIBUTE);
}

// For ASCII text, the number of wide characters equals the number of UTF-8 bytes. AppendGivenRule
// relies on this for its length check.
static bool IsAscii(const wchar_t *text)
{
   for (const wchar_t *c = text; *c != 0; c++)
      if (*c >= 128)
         return false;
   return true;
}

static bool AppendGivenRule(const NetObj &object, const wchar_t *rule, StringBuffer *value)
{
   // Counts wide characters, with >= keeping room for the terminator. Together with the ASCII
   // check that follows, this means the conversion into utf8Rule cannot cut the rule.
   if (wcslen(rule) >= TIME_ZONE_RULE_SIZE)
   {
      ovlog_debug_tag(TIME_ZONE_TAG, 5, L"NetObj::setTimeZone(%ls [%u]): time zone rule is too long", object.getName(), object.getId());
      return false;
   }
   if (!IsAscii(rule))
   {
      ovlog_debug_tag(TIME_ZONE_TAG, 5, L"NetObj::setTimeZone(%ls [%u]): time zone rule \"%ls\" contains non-ASCII characters",
                      object.getName(), object.getId(), rule);
      return false;
   }
   char utf8Rule[TIME_ZONE_RULE_SIZE];
   wchar_to_utf8(rule, -1, utf8Rule, sizeof(utf8Rule));
   TimeZoneRule parsedRule;
   if (!TimeZoneRule::parse(utf8Rule, &parsedRule))
   {
      ovlog_debug_tag(TIME_ZONE_TAG, 5, L"NetObj::setTimeZone(%ls [%u]): cannot parse time zone rule \"%ls\"", object.getName(), object.getId(),
                      rule);
      return false;
   }
   // Stores the text held by the parsed rule instead of the caller's string, so what is saved
   // comes from a rule that parsed.
   value->appendUtf8String(parsedRule.getText());
   return true;
}

// Used when the caller gives no rule: the rule is looked up from the zone name, and a name without
// one is refused.
static bool AppendResolvedRule(const NetObj &object, const wchar_t *name, const char *utf8Name, StringBuffer *value)
{
   char rule[TIME_ZONE_RULE_SIZE];
   if (!ResolveTimeZoneName(utf8Name, rule, sizeof(rule)))
   {
      ovlog_debug_tag(TIME_ZONE_TAG, 5, L"NetObj::setTimeZone(%ls [%u]): cannot resolve time zone name \"%ls\"", object.getName(),
                      object.getId(), name);
      return false;
   }
   value->appendUtf8String(rule);
   return true;
}

// The attribute's value for a name and rule: name, "|", the rule text.
static uint32_t MakeTimeZoneValue(const NetObj &object, const wchar_t *name, const wchar_t *rule, StringBuffer *value)
{
   if ((name == nullptr) || (name[0] == 0))
      return RCC_INVALID_ARGUMENT;

   // A name cut to fit the buffer would be checked in place of the one stored.
   char utf8Name[256];
   bool nameFits = wchar_utf8_len(name, -1) < sizeof(utf8Name);
   if (nameFits)
      wchar_to_utf8(name, -1, utf8Name, sizeof(utf8Name));
   // nameFits is tested first because utf8Name is not filled in when the name is too long.
   if (!nameFits || !IsValidTimeZoneName(utf8Name))
   {
      ovlog_debug_tag(TIME_ZONE_TAG, 5, L"NetObj::setTimeZone(%ls [%u]): invalid time zone name \"%ls\"", object.getName(), object.getId(),
                      name);
      return RCC_INVALID_TIME_ZONE;
   }

   // Appended before the rule is known to be good, so on failure the buffer holds an incomplete
   // value. Callers must look at the return code before using it.
   value->append(name);
   value->append(L'|');
   // A null or empty rule means lookup by name: "Europe/Berlin" without a rule becomes
   // "Europe/Berlin|" followed by the resolved rule text.
   bool ruleAppended =
       ((rule != nullptr) && (rule[0] != 0)) ? AppendGivenRule(object, rule, value) : AppendResolvedRule(object, name, utf8Name, value);
   return ruleAppended ? RCC_SUCCESS : RCC_INVALID_TIME_ZONE;
}

// Runs the same checks as setTimeZone and discards the value, so a caller can learn the result
// code without changing the object.
uint32_t NetObj::checkTimeZone(const wchar_t *name, const wchar_t *rule) const
{
   StringBuffer value;
   return MakeTimeZoneValue(*this, name, rule, &value);
}

uint32_t NetObj::setTimeZone(const wchar_t *name, const wchar_t *rule)
{
   StringBuffer value;
   uint32_t rcc = MakeTimeZoneValue(*this, name, rule, &value);
   // Written only after all checks have passed, so a refused name or rule leaves the current
   // attribute as it was.
   if (rcc == RCC_SUCCESS)
      setCustomAttribute(TIME_ZONE_ATTRIBUTE, SharedString(value.cstr()), 0, StateChange::SET);
   return rcc;
}

// False means either that there is no usable attribute, own or inherited, or that its rule text
// does not parse. The && keeps text from being parsed before it has been filled.
bool NetObj::getTimeZoneRule(TimeZoneRule *rule) const
{
   char text[TIME_ZONE_RULE_SIZE];
   return readTimeZoneAttribute(nullptr, 0, text, sizeof(text), nullptr) && TimeZoneRule::parse(text, rule);
}
