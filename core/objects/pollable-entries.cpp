// The entry points of the polls: scheduled ones, which their due check
// already took pending, and forced ones, which count themselves pending.
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-poller-info.h"

// Takes ownership of the poller: it is deleted once the poll returns, and its destructor takes it
// out of the registry, so the caller must hand over one made with new and not touch it afterwards.
// The pending count is not raised here; a scheduled poll got it from takePending() in its due
// check, a forced one from runForcedPoll().
void Pollable::runPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId, PollOperation poll)
{
   poller->setStatus(L"started");
   (this->*poll)(poller, session, requestId);
   delete poller;
}

// A forced poll skips the due check, so neither the interval nor a disabling flag holds it back.
// It has to be marked pending before it starts, as that count is what makes takePending() turn a
// scheduled poll of the same state away.
void Pollable::runForcedPoll(PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId, PollOperation poll)
{
   state.markPending();
   runPoll(poller, session, requestId, poll);
}

// Runs the poll on a poller that stays the caller's: unlike the overload without a session, it
// neither sets the status nor deletes the poller here.
void Pollable::doStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   statusPoll(poller, session, requestId);
}

// icmpPoll() takes the poller alone and so does not fit PollOperation; the steps of runPoll() are
// repeated here, the final delete included.
void Pollable::doIcmpPoll(PollerInfo *poller)
{
   poller->setStatus(L"started");
   icmpPoll(poller);
   delete poller;
}

void Pollable::doStatusPoll(PollerInfo *poller)
{
   // A scheduled poll answers no client, hence the null session and request 0.
   runPoll(poller, nullptr, 0, &Pollable::statusPoll);
}

void Pollable::doConfigurationPoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::configurationPoll);
}

void Pollable::doInstanceDiscoveryPoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::instanceDiscoveryPoll);
}

void Pollable::doTopologyPoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::topologyPoll);
}

void Pollable::doRoutingTablePoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::routingTablePoll);
}

void Pollable::doDiscoveryPoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::discoveryPoll);
}

void Pollable::doAutobindPoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::autobindPoll);
}

void Pollable::doMapUpdatePoll(PollerInfo *poller)
{
   runPoll(poller, nullptr, 0, &Pollable::mapUpdatePoll);
}

void Pollable::doForcedStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   // The state and the poll function must be of the same kind; a mixed pair would mark one kind
   // pending while another runs.
   runForcedPoll(m_statusPoll, poller, session, requestId, &Pollable::statusPoll);
}

void Pollable::doForcedConfigurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_configurationPoll, poller, session, requestId, &Pollable::configurationPoll);
}

void Pollable::doForcedInstanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_instanceDiscoveryPoll, poller, session, requestId, &Pollable::instanceDiscoveryPoll);
}

void Pollable::doForcedTopologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_topologyPoll, poller, session, requestId, &Pollable::topologyPoll);
}

void Pollable::doForcedRoutingTablePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_routingTablePoll, poller, session, requestId, &Pollable::routingTablePoll);
}

void Pollable::doForcedDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_discoveryPoll, poller, session, requestId, &Pollable::discoveryPoll);
}

void Pollable::doForcedAutobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_autobindPoll, poller, session, requestId, &Pollable::autobindPoll);
}

void Pollable::doForcedMapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runForcedPoll(m_mapUpdatePoll, poller, session, requestId, &Pollable::mapUpdatePoll);
}
