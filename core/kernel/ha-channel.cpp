// The peer channel of a build without one: it cannot start, so no peer is
// ever connected, ready or known, and nothing sent reaches one.
#include "ha-channel-internal.h"

#include <ovcore-kernel-ha.h>
#include <ovlog.h>

void HAChannelConfigure(const wchar_t *, uint16_t, uint16_t, bool) {}

bool HAChannelStart()
{
   ovlog_write_tag(OVLOG_ERROR, L"ha.channel", L"Peer channel is not available in this build");
   return false;
}

void HAChannelStop() {}

void HAChannelSendToPeer(const OVCPMessage &) {}

void HAChannelSendDemote() {}

bool HAChannelIsPeerConnected()
{
   return false;
}

bool HAChannelIsPeerReady()
{
   return false;
}

int64_t HAChannelGetPeerWatermark()
{
   return 0;
}

bool HAChannelGetPeerIdentity(wchar_t *, size_t, wchar_t *, size_t)
{
   return false;
}

bool HAChannelIsStopping()
{
   return true;
}

int64_t HAChannelGetPeerJournalHead()
{
   return 0;
}
