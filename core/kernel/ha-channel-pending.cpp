// Which inbound peer channel connections may wait for authentication: the
// configured peer's addresses, found by resolving "PeerAddress", have places
// no other sender can take; every other address shares the rest, a few
// places each. Decided at accept, before the TLS handshake costs anything.
#include "ha-channel-state.h"

#include <algorithm>

// One address per family, so that the peer's places hold whichever family
// it dials from.
bool HAChannelResolvePeerSources()
{
   HAChannelState &channel = HAChannelGetState();
   std::vector<InetAddress> sources;
   for (int family : {AF_INET, AF_INET6})
   {
      InetAddress address = InetAddress::resolveHostName(channel.peerAddress, family);
      if (address.isValid())
         sources.push_back(address);
   }
   if (sources.empty())
      return false; // a resolver that fails for a while must not give the peer's places away
   LockGuard guard(channel.lock);
   channel.peerSources.swap(sources);
   return true;
}

static bool IsPeerSource(const HAChannelState &channel, const InetAddress &address)
{
   return std::find(channel.peerSources.begin(), channel.peerSources.end(), address) != channel.peerSources.end();
}

static size_t CountPending(const HAChannelState &channel, bool fromPeer, const InetAddress *source)
{
   return static_cast<size_t>(std::count_if(channel.pending.begin(), channel.pending.end(), [&](const HAPeerSessionRef &session) {
      const InetAddress &remote = session->getRemoteAddress();
      return (IsPeerSource(channel, remote) == fromPeer) && ((source == nullptr) || (remote == *source));
   }));
}

String HAChannelRefusePending(const InetAddress &source)
{
   HAChannelState &channel = HAChannelGetState();
   wchar_t reason[128] = L"";
   if (IsPeerSource(channel, source))
   {
      size_t fromPeer = CountPending(channel, true, nullptr);
      if (fromPeer >= HA_CHANNEL_MAX_PENDING_FROM_PEER)
         swprintf(reason, 128, L"%d connections from the peer's address await authentication", static_cast<int>(fromPeer));
      return String(reason);
   }
   size_t fromSource = CountPending(channel, false, &source);
   size_t shared = CountPending(channel, false, nullptr);
   if (fromSource >= HA_CHANNEL_MAX_PENDING_PER_ADDRESS)
      swprintf(reason, 128, L"%d connections from this address await authentication", static_cast<int>(fromSource));
   else if (shared >= HA_CHANNEL_MAX_PENDING)
      swprintf(reason, 128, L"%d connections await authentication", static_cast<int>(shared));
   return String(reason);
}
