// The cluster peer channel: its settings, start and stop, the sessions it
// holds as the peer, and what it reports of the peer (connected, ready,
// watermark, journal head, identity).
#include "ha-channel-internal.h"
#include "ha-channel-state.h"

#include <ovcore-kernel-ha.h>
#include <ovcp-codes.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovthread.h>

#include <algorithm>
#include <cwchar>

// Runs the peer channel on four threads (listener, dialer, sender, applier) that share one state
// object, and answers questions about the peer from it. An accepted session waits in the pending
// list until it has authenticated and then moves to the inbound slot, while a dialed one is
// already in the outbound slot when it is admitted. The channel lock guards both slots and the
// list; peer progress is kept in atomics and the peer's name under a lock of its own. Settings
// must be in place before the start, since the start decides from them whether to dial.
static HAChannelState s_channel;
static THREAD s_listenerThread = INVALID_THREAD_HANDLE;
static THREAD s_dialerThread = INVALID_THREAD_HANDLE;
static THREAD s_senderThread = INVALID_THREAD_HANDLE;
static THREAD s_applierThread = INVALID_THREAD_HANDLE;

// Counts only together with an authenticated session, and is cleared whenever a new session is
// admitted.
static std::atomic<bool> s_peerReady{false};
static std::atomic<int64_t> s_peerWatermark{0};
static std::atomic<int64_t> s_peerJournalHead{0};
static std::atomic<int64_t> s_clockOffset{0};

// Taken inside the channel lock during admission, so code holding this one must not go on to take
// the channel lock.
static FastMutex s_identityLock;
static bool s_identityKnown = false;
static wchar_t s_peerName[64] = L"";
static wchar_t s_peerAddress[256] = L"";

HAChannelState &HAChannelGetState()
{
   return s_channel;
}

// Wall-clock seconds plus an offset that accumulates over all calls to HAChannelAdvanceClock.
int64_t HAChannelNow()
{
   return static_cast<int64_t>(time(nullptr)) + s_clockOffset;
}

void HAChannelAdvanceClock(int64_t seconds)
{
   s_clockOffset += seconds;
}

void HAChannelConfigure(const wchar_t *peerAddress, uint16_t listenerPort, uint16_t peerPort, bool enableDataFeed)
{
   wcsncpy(s_channel.peerAddress, (peerAddress != nullptr) ? peerAddress : L"", 255);
   // wcsncpy leaves no terminator when the source fills the limit, so the last element is set by
   // hand.
   s_channel.peerAddress[255] = 0;
   s_channel.listenerPort = listenerPort;
   // Port 0 means the peer listens on the same port as this node: listener 4704 with peer port 0
   // dials 4704.
   s_channel.peerPort = (peerPort != 0) ? peerPort : listenerPort;
   s_channel.feedEnabled = enableDataFeed;
}

bool HAChannelStart()
{
   // The listener handle doubles as the running mark, so a second start changes nothing and
   // reports success.
   if (s_listenerThread != INVALID_THREAD_HANDLE)
      return true;
   // Loaded before any state changes or any thread exists, so a failure leaves the channel
   // stopped.
   if (!HALoadClusterSecret())
      return false;
   // Both must be cleared before the threads are created, or they would still see the stop of an
   // earlier run.
   s_channel.stopping = false;
   s_channel.wakeup.reset();
   s_channel.boundListenerPort = 0;
   {
      LockGuard guard(s_channel.lock);
      s_channel.peerSources.clear(); // found again by the dialer for the peer configured now
   }
   s_listenerThread = ThreadCreateEx(HAChannelListenerThread);
   if (s_channel.peerAddress[0] != 0)
      s_dialerThread = ThreadCreateEx(HAChannelDialerThread);
   else
      ovlog_write_tag(OVLOG_WARNING, HA_CHANNEL_DEBUG_TAG, L"PeerAddress is not configured; peer channel will accept inbound connections only");
   s_senderThread = ThreadCreateEx(HAChannelSenderThread);
   s_applierThread = ThreadCreateEx([] {
      ThreadSetName("HAApplier");
      HAApplierThread();
   });
   return true;
}

// Every session leaves the channel's hands under the mutex; the caller
// destroys them after releasing it.
static std::vector<HAPeerSessionRef> TakeAllSessions()
{
   std::vector<HAPeerSessionRef> sessions;
   LockGuard guard(s_channel.lock);
   sessions.swap(s_channel.pending);
   if (s_channel.inbound != nullptr)
      sessions.push_back(std::move(s_channel.inbound));
   if (s_channel.outbound != nullptr)
      sessions.push_back(std::move(s_channel.outbound));
   return sessions;
}

// Closes the sessions but leaves them in place, because the threads still run; TakeAllSessions
// removes them after the joins.
static void CloseAllSessions()
{
   LockGuard guard(s_channel.lock);
   for (auto &session : s_channel.pending)
      session->close();
   for (HAPeerSessionRef *slot : {&s_channel.inbound, &s_channel.outbound})
      if (*slot != nullptr)
         (*slot)->close();
}

static void JoinThread(THREAD &thread)
{
   if (thread != INVALID_THREAD_HANDLE)
      ThreadJoin(thread);
   // Lets a later start or stop see that the thread is gone; a dialer that was never started
   // passes through here unjoined.
   thread = INVALID_THREAD_HANDLE;
}

void HAChannelStop()
{
   if (s_listenerThread == INVALID_THREAD_HANDLE)
      return;
   // Set before the sessions are closed: admission checks this flag under the channel lock, so a
   // handshake that finishes after CloseAllSessions is refused rather than left open.
   s_channel.stopping = true;
   s_channel.wakeup.set();
   HAApplierWake();
   CloseAllSessions();
   JoinThread(s_listenerThread);
   JoinThread(s_dialerThread);
   JoinThread(s_senderThread);
   JoinThread(s_applierThread);
   // Only now: a sender pass still running could otherwise queue again and
   // leave the feed active.
   HADataFeedDiscardQueued();
   TakeAllSessions().clear();
   {
      FastLockGuard guard(s_identityLock);
      s_identityKnown = false;
   }
   s_peerReady = false;
   ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 2, L"Peer channel stopped");
}

bool HAChannelIsStopping()
{
   return s_channel.stopping;
}

// Makes a session that passed its handshake usable, or returns false and leaves the slots as they
// were.
bool HAChannelAdmitAuthenticatedSession(HAPeerSession *session)
{
   HAPeerSessionRef replaced; // destroyed after the guard is released
   LockGuard guard(s_channel.lock);
   if (s_channel.stopping || session->isClosed())
      return false;
   if (session->getDirection() == HAPeerDirection::INBOUND)
   {
      // The pending list owns the session, so a pointer no longer found there was already taken
      // out and cannot be admitted.
      auto it = std::find_if(s_channel.pending.begin(), s_channel.pending.end(), [session](const HAPeerSessionRef &s) { return s.get() == session; });
      if (it == s_channel.pending.end())
         return false;
      // A live authenticated session wins over a newcomer; a closed or unauthenticated one gives
      // up its slot.
      if ((s_channel.inbound != nullptr) && !s_channel.inbound->isClosed() && s_channel.inbound->isAuthenticated())
      {
         ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 4, L"Rejecting inbound peer channel connection (session already active)");
         return false;
      }
      replaced = std::move(s_channel.inbound);
      s_channel.inbound = std::move(*it);
      s_channel.pending.erase(it);
   }
   else if (s_channel.outbound.get() != session)
   {
      return false;
   }
   {
      FastLockGuard identityGuard(s_identityLock);
      wcsncpy(s_peerName, session->getPeerName(), 63);
      s_peerName[63] = 0;
      wcsncpy(s_peerAddress, session->getPeerAddress(), 255);
      s_peerAddress[255] = 0;
      s_identityKnown = true;
   }
   // Cleared before the session counts as connected, so that readiness reported over an earlier
   // session is not credited to this one.
   s_peerReady = false;
   session->markAuthenticated();
   return true;
}

// Goes out on both directions when both are authenticated, and is dropped silently when neither
// is.
void HAChannelSendToPeer(const OVCPMessage &message)
{
   LockGuard guard(s_channel.lock);
   for (HAPeerSessionRef *slot : {&s_channel.inbound, &s_channel.outbound})
      if ((*slot != nullptr) && (*slot)->isAuthenticated())
         (*slot)->sendMessage(message);
}

void HAChannelSendDemote()
{
   HAChannelSendToPeer(OVCPMessage(CMD_HA_DEMOTE, 0, 5));
}

bool HAChannelIsPeerConnected()
{
   LockGuard guard(s_channel.lock);
   for (HAPeerSessionRef *slot : {&s_channel.inbound, &s_channel.outbound})
      if ((*slot != nullptr) && (*slot)->isAuthenticated())
         return true;
   return false;
}

bool HAChannelIsPeerReady()
{
   return HAChannelIsPeerConnected() && s_peerReady;
}

void HAChannelSetPeerReady(bool ready)
{
   s_peerReady = ready;
}

int64_t HAChannelGetPeerWatermark()
{
   return s_peerWatermark;
}

// A plain store that may also lower the value, unlike the journal head below.
void HAChannelSetPeerWatermark(int64_t watermark)
{
   s_peerWatermark = watermark;
}

int64_t HAChannelGetPeerJournalHead()
{
   return s_peerJournalHead;
}

void HAChannelRaisePeerJournalHead(int64_t head)
{
   int64_t current = s_peerJournalHead;
   // A failed exchange reloads current, so the loop ends once the stored head is at least as high.
   // With 120 stored, 100 changes nothing and 150 is written, unless another thread has stored 160
   // first.
   while ((head > current) && !s_peerJournalHead.compare_exchange_weak(current, head))
      ;
}

// Sizes count characters including the terminator, and longer values are cut. A null or zero-sized
// buffer is skipped; on false neither buffer is touched.
bool HAChannelGetPeerIdentity(wchar_t *name, size_t nameSize, wchar_t *address, size_t addressSize)
{
   FastLockGuard guard(s_identityLock);
   if (!s_identityKnown)
      return false;
   if ((name != nullptr) && (nameSize > 0))
   {
      wcsncpy(name, s_peerName, nameSize - 1);
      name[nameSize - 1] = 0;
   }
   if ((address != nullptr) && (addressSize > 0))
   {
      wcsncpy(address, s_peerAddress, addressSize - 1);
      address[addressSize - 1] = 0;
   }
   return true;
}

uint16_t HAChannelGetBoundListenerPort()
{
   return s_channel.boundListenerPort;
}
