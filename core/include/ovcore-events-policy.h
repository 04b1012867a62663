// The event processing policy: the rules every processed event runs
// through. Until the rules are built the policy has none; it loads nothing,
// and processing an event only keeps a copy of it while recording is on,
// so that the path of an event through the processor can be followed.
//
// Thread-safety: any thread; several event processing threads process
// events at once.
#pragma once

#include <ovmutex.h>

#include <atomic>
#include <memory>
#include <vector>

class Event;

class EventProcessingPolicy
{
 public:
   // False when the policy cannot be read from the database.
   bool loadFromDatabase();
   void processEvent(Event *event);

   // Copies of the events processed from now on are kept until taken.
   void startRecording();
   // The recorded copies in processing order; recording goes on.
   std::vector<std::unique_ptr<Event>> takeRecordedEvents();

 private:
   Mutex m_recordLock;
   std::atomic<bool> m_recording{false};
   std::vector<std::unique_ptr<Event>> m_recorded;
};

// Null before InitEventSubsystem and after ShutdownEventSubsystem.
EventProcessingPolicy *GetEventProcessingPolicy();

// Checks the rules of the policy and reports the ones that refer to what no longer exists.
void ValidateEventProcessingPolicy();
