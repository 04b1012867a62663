// "ICMP.StatisticPeriod" changed: every node's ICMP statistics collectors
// take the new number of polls. Text that is not wholly a number counts as
// the default of 60 polls, an empty text as 0.
#include "ovcore-nodes-icmp-statistic-period.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>

#include <cwchar>

static uint32_t PeriodOf(const wchar_t *value)
{
   wchar_t *end;
   uint32_t period = static_cast<uint32_t>(wcstoul(value, &end, 0));
   return (*end == 0) ? period : 60;
}

static void OnIcmpStatisticPeriodChange(const wchar_t *, const wchar_t *value)
{
   uint32_t period = PeriodOf(value);
   ovlog_debug_tag(L"poll.icmp", 3, L"Updating ICMP statistic period for configured collectors (new period is %u polls)", period);
   g_idxNodeById.forEach(
       [period](NetObj *object)
       {
          static_cast<Node *>(object)->updateIcmpStatisticPeriod(period);
          return EnumerationCallbackResult::CONTINUE;
       });
}

void RegisterIcmpStatisticPeriodHandler()
{
   RegisterConfigChangeHandler(L"ICMP.StatisticPeriod", OnIcmpStatisticPeriodChange);
}
