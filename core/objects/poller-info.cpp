// The registry of running polls.
#include "ovcore-objects-poller-info.h"

#include <set>

static Mutex s_registryLock;
// Holds plain pointers and owns none; the constructor and destructor keep it in step with the
// living pollers.
static std::set<const PollerInfo *> s_registry;

PollerInfo::PollerInfo(PollType type, const std::shared_ptr<NetObj> &object) : m_type(type), m_object(object), m_status(L"awaiting execution")
{
   LockGuard guard(s_registryLock);
   s_registry.insert(this);
}

PollerInfo::~PollerInfo()
{
   LockGuard guard(s_registryLock);
   s_registry.erase(this);
}

String PollerInfo::getStatus() const
{
   LockGuard guard(m_lock);
   return m_status;
}

void PollerInfo::setStatus(const wchar_t *status)
{
   LockGuard guard(m_lock);
   m_status = String(status).left(STATUS_LIMIT);
}

PollerInfo *RegisterPoller(PollType type, const std::shared_ptr<NetObj> &object)
{
   return new PollerInfo(type, object);
}

// The lock is held for the whole walk, so a poller cannot be freed while it is visited. A visitor
// must not create or delete pollers, which would change the set under the loop.
void ForEachPoller(const std::function<void(const PollerInfo &)> &visitor)
{
   LockGuard guard(s_registryLock);
   for (const PollerInfo *poller : s_registry)
      visitor(*poller);
}
