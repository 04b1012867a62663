#include "ovcore-events-builder.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-objects.h"

#include <ovinetaddr.h>
#include <ovmutex.h>

static Mutex s_observerLock;
static std::function<void(const PostedEvent &)> s_observer;

EventBuilder &EventBuilder::param(const wchar_t *name, const wchar_t *value)
{
   m_event.parameterNames.emplace_back(name);
   m_event.parameterValues.emplace_back((value != nullptr) ? value : L"");
   return *this;
}

EventBuilder &EventBuilder::param(const wchar_t *name, uint32_t value, const wchar_t *format)
{
   return param(name, String::format(format, value).cstr());
}

EventBuilder &EventBuilder::param(const wchar_t *name, const InetAddress &address)
{
   return param(name, address.toString().cstr());
}

bool EventBuilder::post(uint64_t *eventId)
{
   m_event.id = CreateUniqueEventId();
   if (eventId != nullptr)
      *eventId = m_event.id;
   LockGuard lock(s_observerLock);
   if (s_observer)
      s_observer(m_event);
   return true;
}

uint32_t GetSystemEventSourceId()
{
   return (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
}

void SetEventObserver(std::function<void(const PostedEvent &)> observer)
{
   LockGuard lock(s_observerLock);
   s_observer = std::move(observer);
}
