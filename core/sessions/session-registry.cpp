#include "ovcore-sessions.h"

#include <ovmutex.h>

#include <algorithm>
#include <atomic>
#include <vector>

static RWLock s_registryLock;
static std::vector<ClientSession *> s_sessions;
// Changed under the writer lock. Every object change enumerates the
// sessions, and with none registered it need not take the lock: an
// enumeration that reads zero is one that ran before the registration.
static std::atomic<size_t> s_sessionCount{0};

void ClientSession::onObjectChange(const std::shared_ptr<NetObj> &, bool) {}

void ClientSession::onObjectAccessLost(uint32_t) {}

void ClientSession::sendPollerMsg(uint32_t, const wchar_t *) {}

void ClientSession::sendMessage(const OVCPMessage &) {}

void ClientSession::onDCIStatusChange(uint32_t, uint32_t, int) {}

void ClientSession::onDCIUpdate(uint32_t, const DCObject &) {}

void ClientSession::onDCIDelete(uint32_t, uint32_t) {}

void ClientSession::onThresholdChange(uint32_t, uint32_t, uint32_t, const wchar_t *, bool) {}

void ClientSession::onNewEvent(Event *) {}

void ClientSession::onActionDBUpdate(uint32_t, const Action &) {}

void ClientSession::onSyslogMessage(const SyslogMessage &) {}

void ClientSession::onAlarmUpdate(uint32_t, const Alarm &) {}

uint32_t ClientSession::getFlags() const
{
   return 0;
}

session_id_t ClientSession::getId() const
{
   return 0;
}

bool ClientSession::isCompressionEnabled() const
{
   return false;
}

void RegisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   s_sessions.push_back(session);
   s_sessionCount.store(s_sessions.size());
   s_registryLock.unlock();
}

void UnregisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   s_sessions.erase(std::remove(s_sessions.begin(), s_sessions.end(), session), s_sessions.end());
   s_sessionCount.store(s_sessions.size());
   s_registryLock.unlock();
}

bool AnyClientSessionRegistered()
{
   return s_sessionCount.load() != 0;
}

void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback)
{
   if (!AnyClientSessionRegistered())
      return;
   s_registryLock.readLock();
   for (ClientSession *session : s_sessions)
      callback(session);
   s_registryLock.unlock();
}
