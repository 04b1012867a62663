// The names scripts give history tiers and aggregations.
#include "ovcore-dc-services-script-names.h"

#include <cwchar>

namespace
{
// Finds a name's position in a list, ignoring case, and returns it as the code. A null or empty
// name gives 0, the default, and an unknown one -1, so callers must check for a negative result.
int CodeOfName(const wchar_t *name, const wchar_t *defaultName, const wchar_t *const *names, int count)
{
   if ((name == nullptr) || (*name == 0) || (wcscasecmp(name, defaultName) == 0))
      return 0;
   for (int code = 1; code < count; code++)
      if (wcscasecmp(name, names[code]) == 0)
         return code;
   return -1;
}
} // namespace

// "Hourly" gives 2 and "daily" 3, the codes DataExportTierName uses.
int DciTierFromName(const wchar_t *name)
{
   static const wchar_t *const names[] = {L"auto", L"raw", L"hourly", L"daily"};
   return CodeOfName(name, names[0], names, 4);
}

int DciAggregationFromName(const wchar_t *name)
{
   static const wchar_t *const names[] = {L"avg", L"min", L"max", L"minmax"};
   return CodeOfName(name, names[0], names, 4);
}
