/*
 * Answers every lookup with the not-found result of its type, whatever the argument: false, 0 or
 * the null GUID.
 */
#include "epp-rule-references.h"

bool RuleActionExists(uint32_t)
{
   return false;
}

uint32_t RuleActionIdByGuid(const uuid &)
{
   return 0;
}

uuid RuleActionGuid(uint32_t)
{
   return uuid::NULL_UUID;
}

bool RuleAlarmCategoryExists(uint32_t)
{
   return false;
}

uint32_t RuleAlarmCategoryForImport(const wchar_t *, const wchar_t *)
{
   return 0;
}
