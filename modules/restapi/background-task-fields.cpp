// The identifier and state texts of background tasks in the web API.
#include "background-task-fields.h"

#include <cwchar>
#include <cwctype>

uint64_t ReadTaskId(const wchar_t *text)
{
   if ((text == nullptr) || !iswdigit(*text))
      return 0;
   wchar_t *end;
   unsigned long long id = wcstoull(text, &end, 10);
   return (*end == 0) ? id : 0;
}

const char *BackgroundTaskStateName(BackgroundTaskState state)
{
   static const char *const names[] = {"pending", "running", "completed", "failed"};
   return names[static_cast<int>(state)];
}
