// The host's time zone as text, from the C library's view of local time now.
#include "ovcore-kernel-timezone.h"

#include <cstdlib>
#include <ctime>
#include <cwchar>

wchar_t *GetSystemTimeZone(wchar_t *buffer, size_t size)
{
   time_t now = time(nullptr);
   struct tm local;
   localtime_r(&now, &local);
   char name[64];
   strftime(name, sizeof(name), "%Z", &local);
   long offset = local.tm_gmtoff / 60;
   swprintf(buffer, size, L"%s (UTC%c%02ld:%02ld)", name, (offset < 0) ? L'-' : L'+', labs(offset) / 60, labs(offset) % 60);
   return buffer;
}
