// Event forwarders through a scripted test driver on a database made by the
// creation script: what each run of driver answers leads to (attempts, the
// waits between them, counts and status), a driver name nobody registered,
// the queue limit, changes that keep or replace the driver, and writes the
// database refuses, which must leave memory as it was.
#include "core-db-environment.h"
#include "event-forwarder.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::mutex s_lock;
std::condition_variable s_changed;
std::vector<std::string> s_calls; // "<tag>|<recipient>"
std::vector<uint32_t> s_waits;
bool s_holdDeliveries = false;
int s_entered = 0;

// Answers in turn the "results" of its configuration (true: accepted),
// the last one for ever after; reports "healthy" as its health and
// "ownFailures" and "ownDropped" as its own counts.
class ScriptedDriver : public EventForwarderDriver
{
   std::string m_tag;
   std::vector<bool> m_results;
   size_t m_next = 0;
   uint32_t m_ownFailures;
   uint32_t m_ownDropped;
   bool m_healthy;

 public:
   explicit ScriptedDriver(json_t *configuration)
       : m_tag(json_string_value(json_object_get(configuration, "tag")) ? json_string_value(json_object_get(configuration, "tag")) : ""),
         m_ownFailures(static_cast<uint32_t>(json_integer_value(json_object_get(configuration, "ownFailures")))),
         m_ownDropped(static_cast<uint32_t>(json_integer_value(json_object_get(configuration, "ownDropped")))),
         m_healthy(!json_is_false(json_object_get(configuration, "healthy")))
   {
      json_t *results = json_object_get(configuration, "results");
      for (size_t i = 0; i < json_array_size(results); i++)
         m_results.push_back(json_is_true(json_array_get(results, i)));
      if (m_results.empty())
         m_results.push_back(true);
   }

   bool forward(const Event *, const wchar_t *recipient, const std::shared_ptr<NetObj> &) override
   {
      std::unique_lock<std::mutex> guard(s_lock);
      s_entered++;
      s_changed.notify_all();
      s_changed.wait(guard, [] { return !s_holdDeliveries; });
      s_calls.push_back(m_tag + "|" + WideToUTF8(recipient));
      s_changed.notify_all();
      bool result = m_results[std::min(m_next, m_results.size() - 1)];
      m_next++;
      return result;
   }
   bool checkHealth() override { return m_healthy; }
   uint32_t getFailureCount() override { return m_ownFailures; }
   uint32_t getDroppedCount() override { return m_ownDropped; }
};

json_t *Parse(const char *text)
{
   return json_loads(text, 0, nullptr);
}

class EventForwarderTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      RegisterEventForwarderDriver(L"TEST",
                                   [](json_t *configuration) -> EventForwarderDriver *
                                   {
                                      if (json_is_true(json_object_get(configuration, "refuse")))
                                         return nullptr;
                                      return new ScriptedDriver(configuration);
                                   });
      ExecuteSQL(L"INSERT INTO event_forwarders (name,driver_name,description,configuration) VALUES "
                 L"('stored','TEST','from the table','{\"tag\":\"stored\"}')");
      SetEventForwarderRetryWait(
          [](uint32_t seconds)
          {
             std::lock_guard<std::mutex> guard(s_lock);
             s_waits.push_back(seconds);
             return false;
          });
      InitEventForwarders();
      std::atexit(ShutdownEventForwarders);
   }

   void SetUp() override
   {
      std::lock_guard<std::mutex> guard(s_lock);
      s_calls.clear();
      s_waits.clear();
      s_entered = 0;
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", 1000, true);
   }

   void TearDown() override
   {
      hold(false);
      for (const std::wstring &name : m_forwarders)
         DeleteEventForwarder(name.c_str());
   }

   void create(const wchar_t *name, const char *configuration, const wchar_t *driver = L"TEST")
   {
      ASSERT_EQ(CreateEventForwarder(name, L"test forwarder", driver, Parse(configuration)), static_cast<uint32_t>(RCC_SUCCESS));
      m_forwarders.push_back(name);
   }

   static void forward(const wchar_t *name, const wchar_t *recipient = L"")
   {
      Event event;
      ForwardEventToForwarder(name, &event, recipient, nullptr);
   }

   static void hold(bool on)
   {
      {
         std::lock_guard<std::mutex> guard(s_lock);
         s_holdDeliveries = on;
      }
      s_changed.notify_all();
   }

   // The forwarder's JSON once the condition holds on it (20 s at most).
   static json_t *waitForState(const wchar_t *name, const std::function<bool(json_t *)> &condition)
   {
      for (int i = 0; i < 2000; i++)
      {
         json_t *json = GetEventForwarderByName(name, true);
         if ((json != nullptr) && condition(json))
            return json;
         json_decref(json);
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      return GetEventForwarderByName(name, true);
   }

   // The driver's calls once there are at least count of them (20 s at most):
   // the message count rises before the driver is called.
   static std::vector<std::string> waitForCalls(size_t count)
   {
      std::unique_lock<std::mutex> guard(s_lock);
      s_changed.wait_for(guard, std::chrono::seconds(20), [count] { return s_calls.size() >= count; });
      return s_calls;
   }

   static std::vector<std::string> calls()
   {
      std::lock_guard<std::mutex> guard(s_lock);
      return s_calls;
   }

   static std::vector<uint32_t> waits()
   {
      std::lock_guard<std::mutex> guard(s_lock);
      return s_waits;
   }

   std::vector<std::wstring> m_forwarders;
};

std::string Text(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "<none>";
}

json_int_t Number(json_t *json, const char *member)
{
   return json_integer_value(json_object_get(json, member));
}
} // namespace

TEST_F(EventForwarderTest, DriverAnswersDecideAttemptsWaitsCountsAndStatus)
{
   struct
   {
      const wchar_t *name;
      const char *configuration;
      size_t calls;
      std::vector<uint32_t> waits;
      json_int_t failures;
      json_int_t sendStatus;
      const char *errorMessage;
   } cases[] = {
       {L"answers-ok", R"({"tag":"ok","results":[true]})", 1, {}, 0, 1, ""},
       {L"answers-second", R"({"tag":"second","results":[false,true]})", 2, {10}, 0, 1, ""},
       {L"answers-never", R"({"tag":"never","results":[false]})", 4, {10, 10, 10}, 1, 2, "Delivery failure"},
       {L"answers-unhealthy", R"({"tag":"unhealthy","results":[true],"healthy":false})", 1, {}, 0, 2, "Delivery failure"},
   };
   for (const auto &c : cases)
   {
      SetUp();
      create(c.name, c.configuration);
      json_t *before = GetEventForwarderByName(c.name, false);
      EXPECT_TRUE(json_is_null(json_object_get(before, "lastMessageTime")));
      json_decref(before);

      forward(c.name, L"receiver-1");
      json_t *json = waitForState(c.name, [&](json_t *j) { return Number(j, "sendStatus") == c.sendStatus; });
      EXPECT_EQ(calls().size(), c.calls) << WideToUTF8(c.name);
      EXPECT_EQ(waits(), c.waits) << WideToUTF8(c.name);
      if (!calls().empty())
         EXPECT_EQ(calls().back().substr(calls().back().find('|')), "|receiver-1");
      EXPECT_EQ(Number(json, "messageCount"), 1);
      EXPECT_EQ(Number(json, "failureCount"), c.failures) << WideToUTF8(c.name);
      EXPECT_EQ(Number(json, "droppedCount"), c.failures) << WideToUTF8(c.name);
      EXPECT_EQ(Text(json, "errorMessage"), c.errorMessage) << WideToUTF8(c.name);
      EXPECT_TRUE(json_is_string(json_object_get(json, "lastMessageTime")));
      json_decref(json);
   }
}

TEST_F(EventForwarderTest, ForwarderWithoutDriverDropsEveryEventAtOnce)
{
   struct
   {
      const wchar_t *name;
      const wchar_t *driver;
      const char *configuration;
      const char *creationError;
   } cases[] = {
       {L"nodriver-unknown", L"NOSUCH", "{}", "Cannot find driver NOSUCH"},
       {L"nodriver-refused", L"TEST", R"({"refuse":true})", "Unable to create instance of driver TEST"},
   };
   for (const auto &c : cases)
   {
      SetUp();
      create(c.name, c.configuration, c.driver);
      json_t *json = GetEventForwarderByName(c.name, false);
      EXPECT_FALSE(json_is_true(json_object_get(json, "driverInitialized")));
      EXPECT_EQ(Text(json, "errorMessage"), c.creationError);
      json_decref(json);

      forward(c.name);
      Event event;
      ForwardEventToForwarder(c.name, &event, nullptr, nullptr);
      // The view reads the status before the counts, so one taken between
      // the two may show the counts of an event but not its status.
      json = waitForState(c.name, [](json_t *j) { return Number(j, "droppedCount") == 2 && Number(j, "sendStatus") == 2; });
      EXPECT_EQ(Number(json, "failureCount"), 2);
      EXPECT_EQ(Number(json, "sendStatus"), 2);
      EXPECT_EQ(Text(json, "errorMessage"), "Driver not initialized");
      EXPECT_TRUE(waits().empty());
      json_decref(json);
   }
}

TEST_F(EventForwarderTest, FullQueueDropsNewEventsUnlessUnlimited)
{
   for (uint32_t limit : {2u, 0u})
   {
      SetUp();
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", static_cast<int32_t>(limit), true);
      std::wstring name = L"queue-" + std::to_wstring(limit);
      create(name.c_str(), R"({"tag":"queue"})");
      hold(true);
      forward(name.c_str());
      {
         // The worker holds the first event inside the driver; the rest queue behind it.
         std::unique_lock<std::mutex> guard(s_lock);
         ASSERT_TRUE(s_changed.wait_for(guard, std::chrono::seconds(20), [] { return s_entered == 1; }));
      }
      for (int i = 0; i < 4; i++)
         forward(name.c_str());
      hold(false);
      json_int_t delivered = (limit == 0) ? 5 : 3;
      json_t *json = waitForState(name.c_str(), [&](json_t *j) { return Number(j, "messageCount") + Number(j, "droppedCount") == 5; });
      EXPECT_EQ(Number(json, "messageCount"), delivered) << limit;
      EXPECT_EQ(Number(json, "droppedCount"), 5 - delivered) << limit;
      EXPECT_EQ(Number(json, "failureCount"), 0) << limit;
      json_decref(json);
   }
}

TEST_F(EventForwarderTest, UpdateKeepsAnEqualDriverAndCarriesTheCountsOfAReplacedOne)
{
   create(L"update", R"({"tag":"first","ownFailures":3,"ownDropped":2})");
   ASSERT_EQ(UpdateEventForwarder(L"update", L"same setup", L"TEST", Parse(R"({"ownDropped":2,"tag":"first","ownFailures":3})")),
             static_cast<uint32_t>(RCC_SUCCESS));
   json_t *json = GetEventForwarderByName(L"update", false);
   EXPECT_EQ(Text(json, "description"), "same setup");
   EXPECT_EQ(Number(json, "failureCount"), 3);
   EXPECT_EQ(Number(json, "sendStatus"), 0);
   json_decref(json);

   ASSERT_EQ(UpdateEventForwarder(L"update", L"new driver", L"TEST", Parse(R"({"tag":"second","ownFailures":1})")),
             static_cast<uint32_t>(RCC_SUCCESS));
   json = GetEventForwarderByName(L"update", true);
   EXPECT_EQ(Number(json, "failureCount"), 4);
   EXPECT_EQ(Number(json, "droppedCount"), 2);
   EXPECT_EQ(Number(json, "sendStatus"), 1);
   EXPECT_EQ(Text(json_object_get(json, "configuration"), "tag"), "second");
   json_decref(json);
   EXPECT_EQ(QueryValue(L"SELECT configuration FROM event_forwarders WHERE name='update'"), L"{\"tag\":\"second\",\"ownFailures\":1}");

   forward(L"update");
   std::vector<std::string> delivered = waitForCalls(1);
   ASSERT_FALSE(delivered.empty());
   EXPECT_EQ(delivered.back(), "second|");
}

TEST_F(EventForwarderTest, StoredForwardersAreLoadedWithTheirDriver)
{
   json_t *json = GetEventForwarderByName(L"stored", true);
   ASSERT_NE(json, nullptr);
   EXPECT_EQ(Text(json, "description"), "from the table");
   EXPECT_TRUE(json_is_true(json_object_get(json, "driverInitialized")));
   EXPECT_EQ(Text(json_object_get(json, "configuration"), "tag"), "stored");
   json_decref(json);

   json_t *drivers = GetEventForwarderDriversAsJson();
   std::string names;
   for (size_t i = 0; i < json_array_size(drivers); i++)
      names += std::string(json_string_value(json_array_get(drivers, i))) + ",";
   EXPECT_EQ(names, "TEST,isc,snmptrap,");
   json_decref(drivers);

   OVCPMessage msg;
   GetEventForwarders(&msg);
   int32_t count = msg.getFieldAsInt32(VID_CHANNEL_COUNT);
   int found = 0;
   for (int32_t i = 0; i < count; i++)
   {
      wchar_t *name = msg.getFieldAsString(VID_LIST_BASE + 20 * i);
      if (wcscmp(name, L"stored") == 0)
      {
         found++;
         EXPECT_EQ(msg.getFieldAsInt16(VID_LIST_BASE + 20 * i + 4), 1);
         wchar_t driver[64];
         EXPECT_EQ(std::wstring(msg.getFieldAsString(VID_LIST_BASE + 20 * i + 2, driver, 64)), L"TEST");
      }
      MemFree(name);
   }
   EXPECT_EQ(found, 1);
}

TEST_F(EventForwarderTest, RefusedWritesLeaveMemoryAsItWas)
{
   create(L"kept", R"({"tag":"kept"})");
   ExecuteSQL(L"ALTER TABLE event_forwarders RENAME TO event_forwarders_away");
   EXPECT_EQ(CreateEventForwarder(L"refused", L"", L"TEST", Parse("{}")), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(UpdateEventForwarder(L"kept", L"changed", L"TEST", Parse(R"({"tag":"other"})")), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(RenameEventForwarder(L"kept", L"renamed"), static_cast<uint32_t>(RCC_DB_FAILURE));
   EXPECT_EQ(DeleteEventForwarder(L"kept"), static_cast<uint32_t>(RCC_DB_FAILURE));
   ExecuteSQL(L"ALTER TABLE event_forwarders_away RENAME TO event_forwarders");

   EXPECT_FALSE(IsEventForwarderExists(L"refused"));
   EXPECT_FALSE(IsEventForwarderExists(L"renamed"));
   json_t *json = GetEventForwarderByName(L"kept", true);
   ASSERT_NE(json, nullptr);
   EXPECT_EQ(Text(json, "description"), "test forwarder");
   EXPECT_EQ(Text(json_object_get(json, "configuration"), "tag"), "kept");
   json_decref(json);

   EXPECT_EQ(RenameEventForwarder(L"kept", L"renamed"), static_cast<uint32_t>(RCC_SUCCESS));
   m_forwarders.push_back(L"renamed");
   EXPECT_FALSE(IsEventForwarderExists(L"kept"));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='renamed'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='kept'"), L"0");
   EXPECT_EQ(DeleteEventForwarder(L"renamed"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='renamed'"), L"0");
   EXPECT_EQ(DeleteEventForwarder(L"renamed"), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
}
