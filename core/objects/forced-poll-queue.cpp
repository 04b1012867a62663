// Forced polls that their caller does not wait for: a poller record is registered and the poll
// runs on a poller worker.
#include "ovcore-objects-poller-info.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-handoff.h"

namespace
{
// Maps a requested poll type to its poller record type and its Pollable method, then hands the
// poll to a worker. QueueForcedPoll checks that the object supports the type, registers the poller
// and returns without waiting for the poll. Its result tells only whether a poll was handed over,
// not how it went.
struct ForcedPoll
{
   uint32_t pollType;
   PollType registeredAs;
   void (Pollable::*run)(PollerInfo *, ClientSession *, uint32_t);
};

const ForcedPoll s_forcedPolls[] = {
    {POLL_TYPE_STATUS, PollType::STATUS, &Pollable::doForcedStatusPoll},
    {POLL_TYPE_CONFIGURATION, PollType::CONFIGURATION, &Pollable::doForcedConfigurationPoll},
    {POLL_TYPE_INSTANCE_DISCOVERY, PollType::INSTANCE_DISCOVERY, &Pollable::doForcedInstanceDiscoveryPoll},
    {POLL_TYPE_TOPOLOGY, PollType::TOPOLOGY, &Pollable::doForcedTopologyPoll},
    {POLL_TYPE_ROUTING_TABLE, PollType::ROUTING_TABLE, &Pollable::doForcedRoutingTablePoll},
    {POLL_TYPE_DISCOVERY, PollType::DISCOVERY, &Pollable::doForcedDiscoveryPoll},
    {POLL_TYPE_AUTOBIND, PollType::AUTOBIND, &Pollable::doForcedAutobindPoll},
    {POLL_TYPE_MAP_UPDATE, PollType::MAP_UPDATE, &Pollable::doForcedMapUpdatePoll},
};
} // namespace

bool QueueForcedPoll(const std::shared_ptr<NetObj> &object, uint32_t pollType)
{
   Pollable *pollable = object->getPollable();
   // getPollTypes is a bit mask, but the table below is matched by equality. A value combining two
   // types can pass here and still end in false.
   if ((pollable == nullptr) || !(pollable->getPollTypes() & pollType))
      return false;
   for (const ForcedPoll &poll : s_forcedPolls)
   {
      if (poll.pollType != pollType)
         continue;
      PollerInfo *poller = RegisterPoller(poll.registeredAs, object);
      // The method pointer is copied into the lambda, and the poll gets no client session, as
      // nobody waits for its output.
      ContinueOnPollerWorker([pollable, poller, run = poll.run] { (pollable->*run)(poller, nullptr, 0); });
      return true;
   }
   return false;
}
