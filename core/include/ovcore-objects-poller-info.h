// A running poll as the poll registry knows it: its type, the object it
// polls and a short status text the poll updates as it goes. Registering
// a poller puts it into the registry that the console and the poller
// counts read; deleting it takes it out.
//
// Ownership: RegisterPoller's caller owns the record and hands it to the
// poll, which deletes it when it ends.
//
// Thread-safety: the registry is guarded by its own mutex, the status text
// by the record's.
#pragma once

#include "ovcore-objects-poll-type.h"

#include <ovmutex.h>
#include <ovstring.h>

#include <functional>
#include <memory>

class NetObj;

class PollerInfo
{
 public:
   PollerInfo(PollType type, const std::shared_ptr<NetObj> &object);
   ~PollerInfo();
   PollerInfo(const PollerInfo &) = delete;
   PollerInfo &operator=(const PollerInfo &) = delete;

   PollType getType() const { return m_type; }
   const std::shared_ptr<NetObj> &getObject() const { return m_object; }
   String getStatus() const;
   // Cut to STATUS_LIMIT characters.
   void setStatus(const wchar_t *status);

   static constexpr size_t STATUS_LIMIT = 127;

 private:
   PollType m_type;
   std::shared_ptr<NetObj> m_object;
   String m_status;
   mutable Mutex m_lock;
};

// A new record of a poll that starts now, already in the registry.
PollerInfo *RegisterPoller(PollType type, const std::shared_ptr<NetObj> &object);
// Calls the visitor for every registered poller, under the registry's lock.
void ForEachPoller(const std::function<void(const PollerInfo &)> &visitor);
