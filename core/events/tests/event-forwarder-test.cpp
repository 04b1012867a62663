// Event forwarders through a scripted test driver on a database made by the
// creation script: what each run of driver answers leads to (attempts, the
// waits between them, counts and status), a driver name nobody registered,
// the queue limit, changes that keep or replace the driver, writes the
// database refuses, which must leave memory as it was, and secrets of the
// configuration: encrypted in the row, masked where clients look, kept when
// written back masked, and read from rows stored before in the clear.
#include "core-db-environment.h"
#include "event-forwarder.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsecret.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Forwarder workers and the test thread meet in the variables below. This lock guards the calls,
// the waits, the hold flag and the entry count; s_driversMade is atomic instead, because the
// driver's constructor does not take the lock.
std::mutex s_lock;
// Signalled for several reasons: a driver was entered, a call was recorded, or the hold was
// lifted. Waiters therefore test their own condition, and notify_all is used since a worker and
// the test may wait at the same time.
std::condition_variable s_changed;
std::vector<std::string> s_calls; // "<tag>|<recipient>"
std::vector<uint32_t> s_waits;
bool s_holdDeliveries = false;
int s_entered = 0;
// SetUp does not reset this count, so tests compare it before and after a step instead of
// expecting an absolute number.
std::atomic<int> s_driversMade{0};

std::string MemberText(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "";
}

// Answers in turn the "results" of its configuration (true: accepted),
// the last one for ever after; reports "healthy" as its health and
// "ownFailures" and "ownDropped" as its own counts. Its calls carry the
// "tag", followed by ":" and the "authToken" it was given, if any.
class ScriptedDriver : public EventForwarderDriver
{
   std::string m_tag;
   std::vector<bool> m_results;
   // Counts the calls and is never limited itself; forward() limits the index it takes from it.
   size_t m_next = 0;
   uint32_t m_ownFailures;
   uint32_t m_ownDropped;
   bool m_healthy;

 public:
   // Takes what it needs out of the configuration and keeps no reference to it. Missing counts
   // read as 0, and a missing "healthy" means healthy, since only an explicit false turns it off.
   explicit ScriptedDriver(json_t *configuration)
       : m_tag(MemberText(configuration, "tag")),
         m_ownFailures(static_cast<uint32_t>(json_integer_value(json_object_get(configuration, "ownFailures")))),
         m_ownDropped(static_cast<uint32_t>(json_integer_value(json_object_get(configuration, "ownDropped")))),
         m_healthy(!json_is_false(json_object_get(configuration, "healthy")))
   {
      s_driversMade++;
      // An empty token is still a string and leaves a bare colon: tag "second" with token ""
      // records its calls as "second:|", while no token at all gives "second|".
      if (json_is_string(json_object_get(configuration, "authToken")))
         m_tag += ":" + MemberText(configuration, "authToken");
      json_t *results = json_object_get(configuration, "results");
      for (size_t i = 0; i < json_array_size(results); i++)
         m_results.push_back(json_is_true(json_array_get(results, i)));
      // forward() takes size() - 1 as its last index, which would wrap around on an empty list, so
      // there must be at least one answer.
      if (m_results.empty())
         m_results.push_back(true);
   }

   bool forward(const Event *, const wchar_t *recipient, const std::shared_ptr<NetObj> &) override
   {
      // The lock is held to the end of the call except while waiting, so m_next and the recorded
      // order stay consistent even if several workers deliver at once.
      std::unique_lock<std::mutex> guard(s_lock);
      // Raised before the wait below, so a test can tell that a worker is parked in here although
      // no call has been recorded yet.
      s_entered++;
      s_changed.notify_all();
      s_changed.wait(guard, [] { return !s_holdDeliveries; });
      s_calls.push_back(m_tag + "|" + WideToUTF8(recipient));
      s_changed.notify_all();
      // With the answers {false, true} the calls take indexes 0, 1, 1 and so on: refused once,
      // then accepted from there on.
      bool result = m_results[std::min(m_next, m_results.size() - 1)];
      m_next++;
      return result;
   }
   bool checkHealth() override { return m_healthy; }
   uint32_t getFailureCount() override { return m_ownFailures; }
   uint32_t getDroppedCount() override { return m_ownDropped; }
};

// Returns a new reference owned by the caller, or null if the text is not valid JSON.
json_t *Parse(const char *text)
{
   return json_loads(text, 0, nullptr);
}

class EventForwarderTest : public testing::Test
{
 protected:
   // The order matters: the driver is registered, the rows are inserted and the retry wait is
   // replaced before InitEventForwarders, so that the rows are there to load and their driver name
   // is known.
   static void SetUpTestSuite()
   {
      // GoogleTest runs this again when the tests are repeated in one process; a second pass would
      // insert the same rows and register the driver twice.
      static bool started = false;
      if (started)
         return;
      started = true;
      RegisterEventForwarderDriver(L"TEST",
                                   [](json_t *configuration) -> EventForwarderDriver *
                                   {
                                      // Lets a configuration ask for a driver that is known by
                                      // name but yields no instance.
                                      if (json_is_true(json_object_get(configuration, "refuse")))
                                         return nullptr;
                                      return new ScriptedDriver(configuration);
                                   });
      ExecuteSQL(L"INSERT INTO event_forwarders (name,driver_name,description,configuration) VALUES "
                 L"('stored','TEST','from the table','{\"tag\":\"stored\"}')");
      // A row written before secrets were encrypted, and one written since.
      ExecuteSQL(L"INSERT INTO event_forwarders (name,driver_name,description,configuration) VALUES "
                 L"('clear-row','TEST','','{\"tag\":\"clear-row\",\"authToken\":\"clear-token\"}')");
      // The text for the row comes from the same function the server code offers for storing, so
      // the token is in its encrypted form before the SQL is put together. The text is released
      // with free, the JSON with json_decref.
      json_t *sealed = Parse(R"({"tag":"sealed-row","authToken":"sealed-token"})");
      char *sealedText = StoredForwarderConfiguration(sealed);
      json_decref(sealed);
      ExecuteSQL((L"INSERT INTO event_forwarders (name,driver_name,description,configuration) VALUES ('sealed-row','TEST','','" +
                  UTF8ToWide(sealedText) + L"')")
                     .c_str());
      free(sealedText);
      // Records the seconds asked for and returns at once, so retries cost no real time. After the
      // false returned here the next attempt follows, as the table of driver answers shows with
      // three waits between four calls.
      SetEventForwarderRetryWait(
          [](uint32_t seconds)
          {
             std::lock_guard<std::mutex> guard(s_lock);
             s_waits.push_back(seconds);
             return false;
          });
      InitEventForwarders();
      // The forwarders stay up across the tests of the suite, so they are shut down only when the
      // process exits.
      std::atexit(ShutdownEventForwarders);
   }

   // Tests with a table of cases also call this directly at the start of each case, since calls,
   // waits and entries of the case before would otherwise be counted again. It does not lift a
   // hold; TearDown does that.
   void SetUp() override
   {
      std::lock_guard<std::mutex> guard(s_lock);
      s_calls.clear();
      s_waits.clear();
      s_entered = 0;
      // Puts back the limit that the queue test changes, so the other tests do not depend on
      // running before it.
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", 1000, true);
   }

   void TearDown() override
   {
      // Comes first because a test that stopped at a failed assertion may have left deliveries
      // held, with a worker still parked in the driver.
      hold(false);
      // Results are ignored on purpose: a test may have renamed or deleted its forwarder already,
      // and deleting an unknown name merely returns an error code.
      for (const std::wstring &name : m_forwarders)
         DeleteEventForwarder(name.c_str());
   }

   // A failed assertion in here ends this helper, not the calling test, and the name is then not
   // noted for deletion. The parsed configuration is not released after the call, here or by the
   // tests that call the update function.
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
         // The flag changes under the lock so that a driver about to wait cannot test the old
         // value and then miss the notification.
         std::lock_guard<std::mutex> guard(s_lock);
         s_holdDeliveries = on;
      }
      s_changed.notify_all();
   }

   // The forwarder's JSON once the condition holds on it (20 s at most).
   static json_t *waitForState(const wchar_t *name, const std::function<bool(json_t *)> &condition)
   {
      // Polls 2000 times at 10 ms, as a forwarder's own state is not announced through s_changed.
      // The caller owns the returned JSON; states that do not match are released here.
      for (int i = 0; i < 2000; i++)
      {
         json_t *json = GetEventForwarderByName(name, true);
         if ((json != nullptr) && condition(json))
            return json;
         json_decref(json);
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // After the time is up the latest state is returned anyway, so the caller's expectations
      // report which values differ. It is null if the forwarder does not exist.
      return GetEventForwarderByName(name, true);
   }

   // The driver's calls once there are at least count of them (20 s at most):
   // the message count rises before the driver is called.
   static std::vector<std::string> waitForCalls(size_t count)
   {
      // The result of the wait is not reported: after a timeout the list is just shorter than
      // count, which is why callers check it for being empty before using back().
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

   // Names that TearDown deletes. The rows inserted in SetUpTestSuite are not entered here, so
   // those forwarders outlive the single test.
   std::vector<std::wstring> m_forwarders;
};

std::string Text(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? text : "<none>";
}

// A member that is missing or not an integer counts as 0.
json_int_t Number(json_t *json, const char *member)
{
   return json_integer_value(json_object_get(json, member));
}

// The value at the path of member names and array indexes.
json_t *At(json_t *json, const std::vector<std::string> &path)
{
   // For {"peers", "0", "Password"} this takes the member, then element 0 of the array, then its
   // member. The result is borrowed from json, and a missing step carries null through to the end.
   // On an array the step must be a number, or std::stoul throws.
   for (const std::string &step : path)
      json = json_is_array(json) ? json_array_get(json, std::stoul(step)) : json_object_get(json, step.c_str());
   return json;
}

std::string StoredText(const wchar_t *name)
{
   // Gives the column exactly as stored, with secrets still encrypted. The name goes into the SQL
   // unescaped, so it must not contain a quote.
   return WideToUTF8(QueryValue((std::wstring(L"SELECT configuration FROM event_forwarders WHERE name='") + name + L"'").c_str()).c_str());
}

// The stored row as the server reads it back at start.
json_t *Reloaded(const wchar_t *name)
{
   // The caller owns the result, which holds the secrets in the clear again and can be compared
   // with what was written.
   return ForwarderConfigurationFromStore(StoredText(name).c_str());
}

// The configuration text of the forwarder's block in the client's list.
std::string ListedText(const wchar_t *name)
{
   OVCPMessage msg;
   GetEventForwarders(&msg);
   for (int32_t i = 0; i < msg.getFieldAsInt32(VID_CHANNEL_COUNT); i++)
   {
      // Each forwarder takes a block of 20 field numbers, so the third one starts at VID_LIST_BASE
      // + 40. The name is at offset 0 and the configuration text at offset 3.
      uint32_t base = VID_LIST_BASE + 20 * i;
      wchar_t listed[64];
      if (wcscmp(msg.getFieldAsString(base, listed, 64), name) != 0)
         continue;
      char *text = msg.getFieldAsUtf8String(base + 3);
      std::string result = (text != nullptr) ? text : "";
      MemFree(text);
      return result;
   }
   // A text of its own, so that a forwarder missing from the list is not mistaken for one with an
   // empty configuration.
   return "<not listed>";
}

json_t *ShownConfiguration(const wchar_t *name)
{
   json_t *json = GetEventForwarderByName(name, true);
   // The configuration is only borrowed from the enclosing object, which is released next; without
   // its own reference it would be gone with it. The caller releases the result.
   json_t *configuration = json_incref(json_object_get(json, "configuration"));
   json_decref(json);
   return configuration;
}
} // namespace

// Status 1 stands after a delivery and 2 after a failure. A driver that keeps refusing gets four
// attempts with three waits of 10 seconds, and the event then counts as one failure and one drop.
// An unhealthy driver that accepts the event ends with status 2 too, but adds to neither count.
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
      // Waits for the status and not for the number of calls, since a refused attempt may be
      // followed by another; the calls are final once the status is set.
      json_t *json = waitForState(c.name, [&](json_t *j) { return Number(j, "sendStatus") == c.sendStatus; });
      EXPECT_EQ(calls().size(), c.calls) << WideToUTF8(c.name);
      EXPECT_EQ(waits(), c.waits) << WideToUTF8(c.name);
      if (!calls().empty())
         EXPECT_EQ(calls().back().substr(calls().back().find('|')), "|receiver-1");
      // Events are counted, not attempts, so this is 1 even for the case that calls the driver
      // four times.
      EXPECT_EQ(Number(json, "messageCount"), 1);
      EXPECT_EQ(Number(json, "failureCount"), c.failures) << WideToUTF8(c.name);
      EXPECT_EQ(Number(json, "droppedCount"), c.failures) << WideToUTF8(c.name);
      EXPECT_EQ(Text(json, "errorMessage"), c.errorMessage) << WideToUTF8(c.name);
      EXPECT_TRUE(json_is_string(json_object_get(json, "lastMessageTime")));
      json_decref(json);
   }
}

// Creation succeeds even without a usable driver; only driverInitialized and the error message
// tell. The first event then replaces the creation error with "Driver not initialized".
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
      // A null recipient must be accepted as well as the empty one sent just before.
      ForwardEventToForwarder(c.name, &event, nullptr, nullptr);
      // The view reads the status before the counts, so one taken between
      // the two may show the counts of an event but not its status.
      json = waitForState(c.name, [](json_t *j) { return Number(j, "droppedCount") == 2 && Number(j, "sendStatus") == 2; });
      EXPECT_EQ(Number(json, "failureCount"), 2);
      EXPECT_EQ(Number(json, "sendStatus"), 2);
      EXPECT_EQ(Text(json, "errorMessage"), "Driver not initialized");
      // No waits were asked for, so the events were dropped without retries.
      EXPECT_TRUE(waits().empty());
      json_decref(json);
   }
}

// With a limit of 2, one event is in the driver, two wait in the queue and the last two of the
// five are dropped, so 3 are delivered. A limit of 0 means no limit, and 5 are delivered.
TEST_F(EventForwarderTest, FullQueueDropsNewEventsUnlessUnlimited)
{
   for (uint32_t limit : {2u, 0u})
   {
      SetUp();
      // Must follow SetUp, which writes the limit of 1000.
      ConfigWriteInt(L"EventForwarders.MaxQueueSize", static_cast<int32_t>(limit), true);
      std::wstring name = L"queue-" + std::to_wstring(limit);
      create(name.c_str(), R"({"tag":"queue"})");
      hold(true);
      forward(name.c_str());
      {
         // The worker holds the first event inside the driver; the rest queue behind it.
         std::unique_lock<std::mutex> guard(s_lock);
         // Without this wait the first event might still be in the queue and take one of its two
         // places, and the number delivered would depend on timing.
         ASSERT_TRUE(s_changed.wait_for(guard, std::chrono::seconds(20), [] { return s_entered == 1; }));
      }
      for (int i = 0; i < 4; i++)
         forward(name.c_str());
      hold(false);
      json_int_t delivered = (limit == 0) ? 5 : 3;
      // Each of the five events ends in one of the two counts, so their sum tells when the last
      // one has been dealt with under either limit.
      json_t *json = waitForState(name.c_str(), [&](json_t *j) { return Number(j, "messageCount") + Number(j, "droppedCount") == 5; });
      EXPECT_EQ(Number(json, "messageCount"), delivered) << limit;
      EXPECT_EQ(Number(json, "droppedCount"), 5 - delivered) << limit;
      // A full queue adds to the drops only, whereas a refused delivery adds to both counts.
      EXPECT_EQ(Number(json, "failureCount"), 0) << limit;
      json_decref(json);
   }
}

// The counts shown include the driver's own. The first update differs only in member order, so the
// driver stays and the count stays 3; a replacement would have made it 3 + 3 = 6. The second
// update replaces it: 3 carried over plus 1 of the new driver gives 4 failures, and 2 + 0 gives 2
// drops.
TEST_F(EventForwarderTest, UpdateKeepsAnEqualDriverAndCarriesTheCountsOfAReplacedOne)
{
   create(L"update", R"({"tag":"first","ownFailures":3,"ownDropped":2})");
   ASSERT_EQ(UpdateEventForwarder(L"update", L"same setup", L"TEST", Parse(R"({"ownDropped":2,"tag":"first","ownFailures":3})")),
             static_cast<uint32_t>(RCC_SUCCESS));
   json_t *json = GetEventForwarderByName(L"update", false);
   EXPECT_EQ(Text(json, "description"), "same setup");
   EXPECT_EQ(Number(json, "failureCount"), 3);
   // Still the status from before any delivery; the replacement below sets it to 1 without an
   // event being sent.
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
   // The row holds compact text with the members in the order they were given.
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
   // Compares names and order exactly, so a driver added to the server's own set has to be added
   // here too.
   EXPECT_EQ(names, "TEST,isc,snmptrap,");
   json_decref(drivers);

   OVCPMessage msg;
   GetEventForwarders(&msg);
   int32_t count = msg.getFieldAsInt32(VID_CHANNEL_COUNT);
   int found = 0;
   for (int32_t i = 0; i < count; i++)
   {
      // Called without a buffer, the getter returns allocated text that must be freed below; the
      // driver name is read into a local buffer and needs no freeing.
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
   // Exactly one: neither missing nor listed twice.
   EXPECT_EQ(found, 1);
}

TEST_F(EventForwarderTest, RefusedWritesLeaveMemoryAsItWas)
{
   create(L"kept", R"({"tag":"kept"})");
   // With the table renamed away, the statements of the four calls below fail in the database
   // itself. Up to the renaming back only EXPECT is used, because an assertion that ended the test
   // here would leave the following tests without the table.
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
   // The new name is noted for TearDown in case a later check ends the test. The old name stays in
   // the list and its deletion simply fails.
   m_forwarders.push_back(L"renamed");
   EXPECT_FALSE(IsEventForwarderExists(L"kept"));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='renamed'"), L"1");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='kept'"), L"0");
   EXPECT_EQ(DeleteEventForwarder(L"renamed"), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_forwarders WHERE name='renamed'"), L"0");
   EXPECT_EQ(DeleteEventForwarder(L"renamed"), static_cast<uint32_t>(RCC_INVALID_OBJECT_NAME));
}

// The table covers secret names in different spellings and letter case, inside nested objects and
// inside an array. Its last five entries are values that must stay readable, among them a number
// whose name contains "token".
TEST_F(EventForwarderTest, SecretsAreStoredEncryptedAndShownMasked)
{
   const char *configuration = R"({"tag":"secrets","authToken":"tok-1","AUTH_TOKEN":"tok-2","password":"pw-3","apiKey":"key-4",)"
                               R"("x_api_key":"key-5","auth":{"user":"operator","clientSecret":"cs-6"},"peers":[{"Password":"pw-7"}],)"
                               R"("community":"c-8","headers":{"Authorization":"Bearer h-9","Accept":"*/*"},)"
                               R"("endpoint":"http://collector","tokenLifetime":300,"privPassword":""})";
   struct
   {
      std::vector<std::string> path;
      bool secret;
   } cases[] = {
       {{"authToken"}, true},
       {{"AUTH_TOKEN"}, true},
       {{"password"}, true},
       {{"apiKey"}, true},
       {{"x_api_key"}, true},
       {{"auth", "clientSecret"}, true},
       {{"peers", "0", "Password"}, true},
       {{"community"}, true},
       {{"headers", "Authorization"}, true},
       {{"headers", "Accept"}, false},
       {{"auth", "user"}, false},
       {{"endpoint"}, false},
       {{"tokenLifetime"}, false},
       {{"privPassword"}, false}, // empty: nothing to hide, and "none set" stays visible
   };
   create(L"secrets", configuration);
   json_t *clear = Parse(configuration);
   json_t *stored = Parse(StoredText(L"secrets").c_str());
   ASSERT_NE(stored, nullptr) << StoredText(L"secrets");
   json_t *shown = ShownConfiguration(L"secrets");
   std::string listedText = ListedText(L"secrets");
   json_t *listed = Parse(listedText.c_str());
   ASSERT_NE(listed, nullptr) << listedText;
   for (const auto &c : cases)
   {
      std::string where = c.path.back();
      json_t *value = At(clear, c.path);
      ASSERT_NE(value, nullptr) << where;
      if (!c.secret)
      {
         // A value that is no secret must be the same in the row, in the JSON view and in the
         // client's list.
         EXPECT_TRUE(json_equal(At(stored, c.path), value)) << where;
         EXPECT_TRUE(json_equal(At(shown, c.path), value)) << where;
         EXPECT_TRUE(json_equal(At(listed, c.path), value)) << where;
         continue;
      }
      std::string secret = json_string_value(value);
      // Searches the whole row, not only the member, so a clear copy anywhere else in the text
      // would be noticed.
      EXPECT_EQ(StoredText(L"secrets").find(secret), std::string::npos) << where;
      // rfind with position 0 can only match at the start, so 0 means that the value begins with
      // the prefix.
      EXPECT_EQ(std::string(json_string_value(At(stored, c.path))).rfind(ENCRYPTED_PASSWORD_PREFIX, 0), 0u) << where;
      // The mask has eight characters whatever the length of the secret, so it does not give the
      // length away.
      EXPECT_STREQ(json_string_value(At(shown, c.path)), "********") << where;
      EXPECT_STREQ(json_string_value(At(listed, c.path)), "********") << where;
      EXPECT_EQ(listedText.find(secret), std::string::npos) << where;
   }
   json_t *reloaded = Reloaded(L"secrets");
   EXPECT_TRUE(json_equal(reloaded, clear)) << StoredText(L"secrets");
   json_decref(reloaded);
   json_decref(clear);
   json_decref(stored);
   json_decref(shown);
   json_decref(listed);

   forward(L"secrets");
   std::vector<std::string> delivered = waitForCalls(1);
   ASSERT_FALSE(delivered.empty());
   EXPECT_EQ(delivered.back(), "secrets:tok-1|") << "the driver works with the clear value";
}

// The cases run in order on one forwarder, and each starts from what the one before left. The mask
// in the third case keeps "cs" from the second, and the fourth replaces "new-token" with an empty
// value.
TEST_F(EventForwarderTest, AMaskWrittenBackKeepsTheSecretAndAnyOtherValueReplacesIt)
{
   create(L"writeback", R"({"tag":"first","authToken":"first-token","auth":{"clientSecret":"cs"}})");
   struct
   {
      const char *written; // null: the configuration as shown, masks included
      bool driverReplaced;
      const char *kept;
   } cases[] = {
       {nullptr, false, R"({"tag":"first","authToken":"first-token","auth":{"clientSecret":"cs"}})"},
       {R"({"tag":"second","authToken":"********","auth":{"clientSecret":"********"}})", true,
        R"({"tag":"second","authToken":"first-token","auth":{"clientSecret":"cs"}})"},
       {R"({"tag":"second","authToken":"new-token","auth":{"clientSecret":"********"}})", true,
        R"({"tag":"second","authToken":"new-token","auth":{"clientSecret":"cs"}})"},
       {R"({"tag":"second","authToken":"","auth":{"clientSecret":"********"}})", true,
        R"({"tag":"second","authToken":"","auth":{"clientSecret":"cs"}})"},
   };
   for (const auto &c : cases)
   {
      std::string label = (c.written != nullptr) ? c.written : "as shown";
      SetUp();
      // Writing back what was shown resolves the masks to the present secrets, which makes the
      // configuration equal to the old one, and so no new driver is made.
      json_t *written = (c.written != nullptr) ? Parse(c.written) : ShownConfiguration(L"writeback");
      int made = s_driversMade;
      ASSERT_EQ(UpdateEventForwarder(L"writeback", L"changed", L"TEST", written), static_cast<uint32_t>(RCC_SUCCESS)) << label;
      EXPECT_EQ(s_driversMade - made, c.driverReplaced ? 1 : 0) << label;

      json_t *kept = Parse(c.kept);
      json_t *reloaded = Reloaded(L"writeback");
      EXPECT_TRUE(json_equal(reloaded, kept)) << label << ": " << StoredText(L"writeback");
      json_decref(reloaded);
      std::string token = MemberText(kept, "authToken");
      // An empty string is found at position 0 of any text, so the search makes sense only for a
      // token that is set.
      if (!token.empty())
      {
         EXPECT_EQ(StoredText(L"writeback").find(token), std::string::npos) << label;
      }
      json_t *shown = ShownConfiguration(L"writeback");
      // An empty token is shown as empty, not masked, so clients can see that none is set.
      EXPECT_EQ(MemberText(shown, "authToken"), token.empty() ? "" : "********") << label;
      json_decref(shown);

      forward(L"writeback");
      std::vector<std::string> delivered = waitForCalls(1);
      ASSERT_FALSE(delivered.empty()) << label;
      EXPECT_EQ(delivered.back(), MemberText(kept, "tag") + ":" + token + "|") << label;
      json_decref(kept);
   }
}

// These two forwarders come from the rows inserted before start, and their names equal their tags,
// which is why the label serves for both.
TEST_F(EventForwarderTest, RowsStoredInTheClearOrEncryptedLoadAndAreStoredEncryptedWhenSaved)
{
   struct
   {
      const wchar_t *name;
      const char *token;
   } cases[] = {
       {L"clear-row", "clear-token"},
       {L"sealed-row", "sealed-token"},
   };
   for (const auto &c : cases)
   {
      std::string label = WideToUTF8(c.name);
      SetUp();
      json_t *shown = ShownConfiguration(c.name);
      ASSERT_NE(shown, nullptr) << label;
      EXPECT_EQ(MemberText(shown, "authToken"), "********") << label;
      forward(c.name);
      std::vector<std::string> delivered = waitForCalls(1);
      ASSERT_FALSE(delivered.empty()) << label;
      EXPECT_EQ(delivered.back(), label + ":" + c.token + "|") << label;

      // Saving the masked view changes only the description, so the driver must stay; the row is
      // written anew all the same, and that is what turns a token stored in the clear into an
      // encrypted one.
      int made = s_driversMade;
      ASSERT_EQ(UpdateEventForwarder(c.name, L"saved again", L"TEST", shown), static_cast<uint32_t>(RCC_SUCCESS)) << label;
      EXPECT_EQ(s_driversMade, made) << label;
      EXPECT_EQ(StoredText(c.name).find(c.token), std::string::npos) << label << ": " << StoredText(c.name);
      json_t *reloaded = Reloaded(c.name);
      EXPECT_EQ(MemberText(reloaded, "authToken"), c.token) << label;
      json_decref(reloaded);
   }
}
