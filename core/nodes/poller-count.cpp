#include "ovcore-nodes-poller-count.h"

int GetPollerCount(PollType)
{
   return 0;
}

int GetPollerCount()
{
   return 0;
}
