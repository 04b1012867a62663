// Messages that arrived on a connection and wait for the requester that
// asks for them by command code and request id (replies, control messages).
// A message nobody claims within the holding time is discarded, so late
// replies to requests that timed out do not pile up.
//
// Thread-safety: any thread may put and wait at once.
#pragma once

#include "ovcp.h"

class MsgWaitQueue
{
   struct Impl;
   Impl *m_impl;

 public:
   explicit MsgWaitQueue(uint32_t holdTimeMs = 30000);
   ~MsgWaitQueue();
   MsgWaitQueue(const MsgWaitQueue &) = delete;
   MsgWaitQueue &operator=(const MsgWaitQueue &) = delete;

   // Takes ownership of msg.
   void put(OVCPMessage *msg);
   // The first message with this code and id, owned by the caller, or null
   // when none arrived within timeoutMs.
   OVCPMessage *waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs);
   // Every thread waiting now returns at once with what it has (null when
   // nothing came), as when nothing more can arrive because the link it
   // waits on broke; so does every later wait, which would otherwise start
   // after the link broke and wait out its whole time-out, until reopen().
   void releaseWaiters();
   // Waits wait again: a new link is up.
   void reopen();
   void clear();
};
