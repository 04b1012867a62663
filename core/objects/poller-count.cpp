// The number of running pollers, of one type or of all.
#include "ovcore-objects-poller-count.h"
#include "ovcore-objects-poller-info.h"

int GetPollerCount(PollType type)
{
   int count = 0;
   ForEachPoller(
       [type, &count](const PollerInfo &poller)
       {
          if (poller.getType() == type)
             count++;
       });
   return count;
}

int GetPollerCount()
{
   int count = 0;
   ForEachPoller([&count](const PollerInfo &) { count++; });
   return count;
}
