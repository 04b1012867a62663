// Takes events off the system event queue until count have arrived, or one
// of a given code and source, or the time runs out, and reads their
// parameters.
#pragma once

#include <ovcore-events-builder.h>

#include <chrono>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

inline std::vector<std::unique_ptr<Event>> WaitForEvents(size_t count, uint32_t timeoutMs = 3000)
{
   std::vector<std::unique_ptr<Event>> events;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (events.size() < count && std::chrono::steady_clock::now() < deadline)
   {
      Event *event = g_eventQueue.getOrBlock(50);
      if (event != nullptr)
         events.emplace_back(event);
   }
   return events;
}

// The first event of that code from that source; those before it, which
// other work of the process may post at any time, are dropped. Null when
// none arrived in time.
inline std::unique_ptr<Event> WaitForEvent(uint32_t code, uint32_t sourceId, uint32_t timeoutMs = 10000)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
   while (std::chrono::steady_clock::now() < deadline)
   {
      std::unique_ptr<Event> event(g_eventQueue.getOrBlock(50));
      if ((event != nullptr) && (event->getCode() == code) && (event->getSourceId() == sourceId))
         return event;
   }
   return nullptr;
}

// Drops the events queued now, so that a test sees only its own.
inline void DropQueuedEvents()
{
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      delete event;
}

// The value of the event's parameter of that name, "<none>" without one.
inline std::wstring EventParameter(const Event &event, const wchar_t *name)
{
   const EventParameters &p = event.getParameters();
   for (int i = 0; i < p.size(); i++)
      if (!wcscmp(p.getName(i), name))
         return p.getValue(i);
   return L"<none>";
}
