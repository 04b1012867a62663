// Alarms raised from real events on three objects (a container holding two
// nodes) under a clock the test moves, with the background SQL writer
// running on the test database and a client session that records what it
// is told.
#pragma once

#include "core-db-environment.h"
#include "netobj-test-object.h"

#include <alarm-list.h>
#include <ovcore-datacoll.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-statistics.h>
#include <ovcore-objects-status.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-server.h>
#include <ovcore-sessions.h>

#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A logged-in client that keeps the alarm changes and messages it gets.
class AlarmWatchingSession : public ClientSession
{
 public:
   // The body runs after the members are built, including m_mutex declared last, so a change
   // reported from another thread right after registration already finds the lock and the vectors
   // ready.
   explicit AlarmWatchingSession(uint32_t userId) : m_userId(userId) { RegisterClientSession(this); }
   // Unregistering comes before the members are destroyed; once the vectors were gone, a late
   // notification would write into freed memory.
   ~AlarmWatchingSession() override { UnregisterClientSession(this); }

   uint32_t getUserId() const override { return m_userId; }
   uint32_t getFlags() const override { return CS_FLAG_AUTHENTICATED; }
   // Keeps just the code and the alarm's id, because the reference belongs to the caller and the
   // alarm may change or go after the call.
   void onAlarmUpdate(uint32_t code, const Alarm &alarm) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      changes.emplace_back(code, alarm.getAlarmId());
   }
   bool sendMessage(const OVCPMessage &msg) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      messages.push_back(std::make_unique<OVCPMessage>(msg));
      return true;
   }

   // m_mutex is private, so a test reads both vectors without it and has to wait until
   // notifications have settled.
   std::vector<std::pair<uint32_t, uint32_t>> changes;
   std::vector<std::unique_ptr<OVCPMessage>> messages;

 private:
   const uint32_t m_userId;
   std::mutex m_mutex;
};

class AlarmTest : public testing::Test
{
 protected:
   static constexpr uint32_t CONTAINER_ID = 7100;
   static constexpr uint32_t NODE_A = 7101;
   static constexpr uint32_t NODE_B = 7102;
   static constexpr uint32_t EVENT_CODE = 100420;
   static constexpr time_t START_TIME = 1700000000;

   // Static because SetAlarmClock takes a plain function, which has no fixture object to ask. A
   // test moves time by assigning to it, and SetUp puts it back to START_TIME.
   static time_t s_now;
   static time_t Now() { return s_now; }

   std::shared_ptr<TestObject> m_container, m_nodeA, m_nodeB;
   // Source of event ids for makeEvent. GoogleTest builds a new fixture for each test, so
   // numbering starts at 1000 every time.
   uint64_t m_nextEventId = 1000;

   void SetUp() override
   {
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      StartDBWriter();
      s_now = START_TIME;
      SetAlarmClock(Now);
      m_container = std::make_shared<TestObject>(CONTAINER_ID, L"container", OBJECT_CONTAINER);
      m_nodeA = std::make_shared<TestObject>(NODE_A, L"node-a", OBJECT_NODE);
      m_nodeB = std::make_shared<TestObject>(NODE_B, L"node-b", OBJECT_NODE);
      for (const std::shared_ptr<TestObject> &object : {m_container, m_nodeA, m_nodeB})
         g_idxObjectById.put(object->getId(), object);
      // Node A is linked under the container while node B gets no parent, which lets a test tell
      // an object inside the container from one outside it.
      NetObj::linkObjects(m_container, m_nodeA);
   }

   void TearDown() override
   {
      // The alarm list is global and outlives the fixture, so leftovers would reach the next test.
      // This runs while the pool and the writer are still up, since a deletion can give them work.
      for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
         DeleteAlarm(alarm->getAlarmId(), false);
      // The pool goes first, as its tasks may still queue SQL; stopping the writer then drains
      // that queue. The tables are cleared last, or a late write could put rows back.
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      StopDBWriter();
      SetAlarmClock(nullptr);
      NetObj::unlinkObjects(m_container, m_nodeA);
      for (const std::shared_ptr<TestObject> &object : {m_container, m_nodeA, m_nodeB})
         g_idxObjectById.remove(object->getId());
      ClearTables({L"alarms", L"alarm_events", L"alarm_notes", L"alarm_state_changes"});
   }

   // An eventId of 0 means "take the next number", so two plain calls give 1000 and 1001. The
   // caller owns the event.
   std::unique_ptr<Event> makeEvent(uint32_t source, uint64_t eventId = 0)
   {
      json_t *definition = json_pack("{s:s,s:i}", "name", "ALARM_TEST", "severity", 2);
      EventTemplate t(EVENT_CODE, definition);
      json_decref(definition);
      auto event = std::make_unique<Event>();
      event->initFromTemplate(t, (eventId != 0) ? eventId : m_nextEventId++);
      event->setSource(source);
      return event;
   }

   uint32_t raise(Event *event, const wchar_t *key, int severity, const wchar_t *message = L"alarm message",
                  const std::vector<uint32_t> &categories = {})
   {
      return CreateNewAlarm(uuid::generate(), L"rule", message, key, nullptr, severity, 0, 0, 0, nullptr, event, 0, categories, false,
                            false);
   }

   // The event is destroyed on return. A test that needs it afterwards builds it with makeEvent
   // and calls the other overload.
   uint32_t raise(uint32_t source, const wchar_t *key, int severity, const std::vector<uint32_t> &categories = {})
   {
      std::unique_ptr<Event> event = makeEvent(source);
      return raise(event.get(), key, severity, L"alarm message", categories);
   }

   // What the background writer has written so far: it drains its queue
   // when stopped.
   static void FlushQueuedSQL()
   {
      StopDBWriter();
      StartDBWriter();
   }

   // The caller owns the result, and a null from the lookup becomes an empty pointer.
   static std::unique_ptr<Alarm> Active(uint32_t alarmId) { return std::unique_ptr<Alarm>(FindAlarmById(alarmId)); }
};

// Inline, so that several test files can include this header and still share one clock.
inline time_t AlarmTest::s_now = 0;
