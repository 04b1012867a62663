#include "ovcore-sessions.h"

#include <ovmutex.h>

#include <algorithm>
#include <vector>

static RWLock s_registryLock;
static std::vector<ClientSession *> s_sessions;

void ClientSession::onObjectChange(const std::shared_ptr<NetObj> &, bool) {}

void ClientSession::onObjectAccessLost(uint32_t) {}

uint32_t ClientSession::getUserId() const
{
   return 0;
}

void RegisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   s_sessions.push_back(session);
   s_registryLock.unlock();
}

void UnregisterClientSession(ClientSession *session)
{
   s_registryLock.writeLock();
   s_sessions.erase(std::remove(s_sessions.begin(), s_sessions.end(), session), s_sessions.end());
   s_registryLock.unlock();
}

void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback)
{
   s_registryLock.readLock();
   for (ClientSession *session : s_sessions)
      callback(session);
   s_registryLock.unlock();
}
