// Port ranges from device texts, with their size capped.
#include "ndd-port-range.h"

#include <ovlog.h>

void ForEachPortInRange(uint32_t first, uint32_t last, const wchar_t *tag, const std::function<void(uint32_t)> &add)
{
   if (last < first)
      return;
   if (last - first >= MAX_PORTS_IN_RANGE)
   {
      ovlog_debug_tag(tag, 4, L"Port range %u-%u cut to its first %u ports", first, last, MAX_PORTS_IN_RANGE);
      last = first + MAX_PORTS_IN_RANGE - 1;
   }
   for (uint32_t port = first;; port++)
   {
      add(port);
      if (port == last)
         break;
   }
}
