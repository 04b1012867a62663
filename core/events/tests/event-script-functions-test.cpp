// Scripts raise, load and change events through the event functions on a
// small tree of real objects: a table of calls with their argument errors,
// unknown events and refused rights; what each good call posts (origin,
// parameter names, tags taken whole or from an array); an event posted from
// a script found by LoadEvent while it waits for the event log and again
// once it is stored there; and SetEventParameter on the event a script
// borrows.
#include "core-db-environment.h"
#include "event-log-writer.h"
#include "log-capture.h"
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event-script.h>
#include <ovcore-script-objects-security.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>
#include <ovsl-vm.h>

#include <jansson.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Empties the global queue with the non-blocking get, oldest event first, until it returns null.
// The caller owns what comes back, so a call whose result is dropped deletes the events and just
// clears the queue.
std::vector<std::unique_ptr<Event>> TakeQueued()
{
   std::vector<std::unique_ptr<Event>> events;
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      events.emplace_back(event);
   return events;
}

// "name=value" for each parameter, ";" after each.
std::wstring ParametersOf(const Event &event)
{
   // Parameters are listed in the order the event holds them, so a comparison with this text
   // checks names, values and order together. No parameters give an empty text.
   std::wstring text;
   const EventParameters &parameters = event.getParameters();
   for (int i = 0; i < parameters.size(); i++)
      text += std::wstring(parameters.getName(i)) + L"=" + parameters.getValue(i) + L";";
   return text;
}

// The tags in set order, "|" after each, so a tag holding a comma shows.
std::wstring TagsOf(const Event &event)
{
   std::wstring text;
   for (const std::wstring &tag : event.getTags())
      text += tag + L"|";
   return text;
}

// The event queue and the event_log table outlive a single test, so both are emptied around each
// one. Users are set up once for the whole suite, while the borrowed event is made anew for every
// test.
class EventFunctionsTest : public NetObjScriptTest
{
 protected:
   static void SetUpTestSuite()
   {
      NetObjScriptTest::SetUpTestSuite();
      // The "I" format of json_pack reads a json_int_t from the variable arguments, so the cast is
      // needed: an argument of another width would be read wrongly. The right goes to the operator
      // only, which is why the viewer gets null or "none" from LoadEvent further down.
      json_t *change = json_pack("{s:I}", "systemRights", static_cast<json_int_t>(SYSTEM_ACCESS_VIEW_EVENT_LOG));
      json_t *before = nullptr;
      json_t *after = nullptr;
      // The call fills before and after with JSON documents that belong to the caller, hence a
      // json_decref for each beside the one for the change itself.
      ASSERT_EQ(ModifyUserDatabaseObjectFromJson(s_operator, change, &before, &after), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(change);
      json_decref(before);
      json_decref(after);
   }

   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      // Events left by the base setup or by earlier tests would spoil the exact counts that the
      // tests make of the queue.
      TakeQueued();
      // One test expects count(*) to be 0 before the log writer has run, which holds only if no
      // rows remain from before.
      ExecuteSQL(L"DELETE FROM event_log");
      event = std::make_unique<Event>();
      // The source is the same node that scripts see as $object. The single parameter "disk" is
      // the one that the SetEventParameter test overwrites.
      event->setSource(node->getId());
      event->addParameter(L"disk", L"/var");
   }

   void TearDown() override
   {
      // Events that a failed assertion left behind are deleted here, before the base class takes
      // its fixture down.
      TakeQueued();
      NetObjScriptTest::TearDown();
   }

   // The node is "$object", the container "site" is "$other" and the
   // fixture's event "$event".
   std::wstring run(const std::wstring &source, ScriptUser user = ScriptUser::NONE)
   {
      // ScriptUser::NONE gives a null context, so the script runs without a user. The other two
      // get a context carrying the operator's or the viewer's user id. The context is handed to
      // RunObjectScript and is not deleted here.
      OVSL_SecurityContext *context =
          (user == ScriptUser::NONE) ? nullptr
                                     : new OVSL_UserSecurityContext((user == ScriptUser::OPERATOR) ? s_operator : s_viewer, L"test", 0);
      // The callback receives the VM so that the globals can be set on it. Besides the node it
      // needs the container and the event, which live in the fixture and therefore outlast the
      // run.
      return RunObjectScript(source.c_str(), node, context,
                             [this](OVSL_VM *vm)
                             {
                                vm->setGlobalVariable(OVSL_Identifier("$other"), site->createOVSLObject(vm));
                                // Only the raw pointer is passed and the fixture keeps ownership,
                                // so a change made by the script can be read from the event after
                                // the run.
                                SetEventScriptGlobal(vm, event.get());
                             });
   }

   std::unique_ptr<Event> event;
};
} // namespace

// A text of decimal digits is a number to the language, so the texts that
// stand where a whole number is wanted are words.
TEST_F(EventFunctionsTest, CallsPostOnlyGoodEventsForObjectsTheScriptMaySendEventsFor)
{
   // The result is compared as text: the returned value, or "error" and a number when the script
   // fails. A refused right gives "false" just as an unknown event does, whereas unsuitable
   // arguments raise an error.
   struct Case
   {
      const wchar_t *call;
      ScriptUser user;
      const wchar_t *expected;
   };
   // Several errors tell apart how the arguments are wrong: a missing one gives 12, a number or
   // string in place of the object 14, and an object of an unsuitable class 21. The DateTime and
   // the container both fall under 21.
   const Case cases[] = {
       {L"PostEvent($object, \"SYS_NODE_DOWN\")", ScriptUser::NONE, L"true"},
       {L"PostEvent($object, 28, \"tag\", 1, 2)", ScriptUser::OPERATOR, L"true"},
       {L"PostEvent($object, \"SYS_NODE_DOWN\")", ScriptUser::VIEWER, L"false"},
       {L"PostEvent($object)", ScriptUser::NONE, L"error 12"},
       {L"PostEvent(1, \"SYS_NODE_DOWN\")", ScriptUser::NONE, L"error 14"},
       {L"PostEvent(new DateTime(0), \"SYS_NODE_DOWN\")", ScriptUser::NONE, L"error 21"},
       {L"PostEvent($other, \"SYS_NODE_DOWN\")", ScriptUser::NONE, L"error 21"},
       {L"PostEvent($object, [28])", ScriptUser::NONE, L"error 17"},
       {L"PostEvent($object, \"NO_SUCH_EVENT\")", ScriptUser::NONE, L"false"},
       {L"PostEvent($object, \"SYS_NODE_DOWN,SYS_NODE_UP\")", ScriptUser::NONE, L"false"},
       {L"PostEvent($object, 0)", ScriptUser::NONE, L"false"},
       {L"PostEvent($object, 99999)", ScriptUser::NONE, L"false"},
       {L"PostEvent($object, \"SYS_NODE_DOWN\", [\"tag\"], 1)", ScriptUser::NONE, L"error 17"},
       {L"PostEventEx($object, \"SYS_NODE_DOWN\", [1], [\"a\"], 1600000000, 3)", ScriptUser::OPERATOR, L"true"},
       {L"PostEventEx($object, \"SYS_NODE_DOWN\")", ScriptUser::VIEWER, L"false"},
       {L"PostEventEx($object)", ScriptUser::NONE, L"error 12"},
       {L"PostEventEx(\"switch\", 28)", ScriptUser::NONE, L"error 14"},
       {L"PostEventEx($other, 28)", ScriptUser::NONE, L"error 21"},
       {L"PostEventEx($object, null)", ScriptUser::NONE, L"error 17"},
       {L"PostEventEx($object, \"NO_SUCH_EVENT\", [1])", ScriptUser::NONE, L"false"},
       {L"PostEventEx($object, 28, \"a=1\")", ScriptUser::NONE, L"error 34"},
       {L"PostEventEx($object, 28, null, %{\"a\": 1})", ScriptUser::NONE, L"error 24"},
       {L"PostEventEx($object, 28, null, \"a\")", ScriptUser::NONE, L"error 24"},
       {L"PostEventEx($object, 28, null, null, \"soon\")", ScriptUser::NONE, L"error 19"},
       {L"PostEventEx($object, 28, null, null, null, \"syslog\")", ScriptUser::NONE, L"error 19"},
       {L"LoadEvent(\"first\")", ScriptUser::NONE, L"error 19"},
       {L"LoadEvent(999999)", ScriptUser::OPERATOR, L"null"},
       {L"LoadEvent(1)", ScriptUser::VIEWER, L"null"},
       {L"SetEventParameter(1, \"a\", \"b\")", ScriptUser::NONE, L"error 14"},
       {L"SetEventParameter($object, \"a\", \"b\")", ScriptUser::NONE, L"error 21"},
       {L"SetEventParameter($event, [1], \"b\")", ScriptUser::NONE, L"error 17"},
       {L"SetEventParameter($event, \"a\", null)", ScriptUser::NONE, L"error 17"},
       {L"SetEventParameter($event, \"a\")", ScriptUser::NONE, L"error 12"},
   };
   for (const Case &c : cases)
   {
      // Copying wide characters one by one into a narrow string is enough here because the calls
      // hold ASCII characters only. The text serves to name the case in failure messages.
      std::string what(c.call, c.call + wcslen(c.call));
      CheckCase(
          what.c_str(), c.user,
          [&]()
          {
             std::wstring result = run(L"return " + std::wstring(c.call) + L";", c.user);
             // The count follows the script's own answer, not the expected one: "true" must have
             // left exactly one event, and false, null or an error none. Taking the events also
             // leaves the queue empty for the next case.
             EXPECT_EQ(TakeQueued().size(), (result == L"true") ? 1u : 0u) << what;
             return result;
          },
          c.expected, nullptr);
   }
}

TEST_F(EventFunctionsTest, PostedEventsCarryTheirOriginParametersAndTags)
{
   struct Case
   {
      const wchar_t *call;
      EventOrigin origin;
      const wchar_t *parameters;
      const wchar_t *tags;
      int64_t originTimestamp; // 0: the event's own timestamp
   };
   // Values after the tag in PostEvent are named P1, P2 and so on; a list given to PostEventEx
   // yields parameter1, parameter2, and a map keeps its keys. The string "x,y" stays one tag,
   // while the array "t2", "t1,x" gives two, listed in set order. Origin 3 is SYSLOG and 8
   // OPENTELEMETRY, but 9 and -1 fall back to SYSTEM.
   const Case cases[] = {
       {L"PostEvent($object, \"SYS_NODE_DOWN\")", EventOrigin::OVSL, L"", L"", 0},
       {L"PostEvent($object, \"SYS_NODE_DOWN\", null, \"a\", 2)", EventOrigin::OVSL, L"P1=a;P2=2;", L"", 0},
       {L"PostEvent($object, 28, \"x,y\")", EventOrigin::OVSL, L"", L"x,y|", 0},
       {L"PostEvent($object, 28, \"\", true)", EventOrigin::OVSL, L"P1=true;", L"", 0},
       {L"PostEventEx($object, \"SYS_NODE_DOWN\")", EventOrigin::SYSTEM, L"", L"", 0},
       {L"PostEventEx($object, 28, [\"a\", \"b\"], [\"t2\", \"t1,x\"], 1600000000, 3)", EventOrigin::SYSLOG, L"parameter1=a;parameter2=b;",
        L"t1,x|t2|", 1600000000},
       {L"PostEventEx($object, 28, %{\"disk\": \"/var\"}, null, null, 8)", EventOrigin::OPENTELEMETRY, L"disk=/var;", L"", 0},
       {L"PostEventEx($object, 28, null, null, null, 9)", EventOrigin::SYSTEM, L"", L"", 0},
       {L"PostEventEx($object, 28, null, null, null, -1)", EventOrigin::SYSTEM, L"", L"", 0},
   };
   for (const Case &c : cases)
   {
      ASSERT_EQ(run(L"return " + std::wstring(c.call) + L";"), L"true") << c.call;
      std::vector<std::unique_ptr<Event>> queued = TakeQueued();
      // It has to be an ASSERT, since the next line takes the first element. The reference stays
      // valid because the vector lives until the end of this pass.
      ASSERT_EQ(queued.size(), 1u) << c.call;
      const Event &posted = *queued[0];
      EXPECT_EQ(posted.getCode(), static_cast<uint32_t>(SYS_NODE_DOWN)) << c.call;
      EXPECT_EQ(posted.getSourceId(), node->getId()) << c.call;
      EXPECT_EQ(posted.getOrigin(), c.origin) << c.call;
      EXPECT_EQ(ParametersOf(posted), c.parameters) << c.call;
      EXPECT_EQ(TagsOf(posted), c.tags) << c.call;
      EXPECT_EQ(posted.getOriginTimestamp(), (c.originTimestamp != 0) ? c.originTimestamp : posted.getTimestamp()) << c.call;
   }
}

// The writer is started only after the first read, so that read can only
// have found the event in the writer's queue.
TEST_F(EventFunctionsTest, LoadEventFindsAPostedEventWaitingForTheLogAndOnceStored)
{
   ASSERT_EQ(run(L"return PostEventEx($object, \"SYS_NODE_DOWN\", %{\"disk\": \"/var\"}, [\"storage\", \"app\"]);"), L"true");
   std::vector<std::unique_ptr<Event>> queued = TakeQueued();
   ASSERT_EQ(queued.size(), 1u);
   // The id is read before release() gives the event away; afterwards queued[0] is null and the
   // event belongs to the log writer's queue.
   const uint64_t eventId = queued[0]->getId();
   QueueEventForLogWriter(queued[0].release());

   // The script reads DISK although the parameter was posted as "disk", so the lookup must ignore
   // case. The null check turns an event that was not found into "none" instead of a script error.
   const std::wstring load = L"e = LoadEvent(" + std::to_wstring(eventId) +
                             L"); return (e == null) ? \"none\" : e->name .. \" \" .. e->DISK .. \" \" .. e->tagList .. \" \" .. e->sourceId;";
   const std::wstring expected = L"SYS_NODE_DOWN /var app,storage " + std::to_wstring(node->getId());
   EXPECT_EQ(run(load, ScriptUser::OPERATOR), expected) << "waiting in the writer's queue";
   // No row exists yet, which proves that the read above did not come from the table.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM event_log"), L"0");

   THREAD writer = StartEventLogWriter();
   StopEventLogWriter();
   // Joining waits until the writer has ended, so the queries below run only after it has dealt
   // with the queued event.
   ThreadJoin(writer);
   EXPECT_EQ(QueryValue((L"SELECT event_tags FROM event_log WHERE event_id=" + std::to_wstring(eventId)).c_str()), L"app,storage");
   EXPECT_EQ(run(load, ScriptUser::OPERATOR), expected) << "read from the event log";
   EXPECT_EQ(run(load, ScriptUser::VIEWER), L"none") << "the viewer may not view the event log";
}

TEST_F(EventFunctionsTest, SetEventParameterChangesTheBorrowedEvent)
{
   // "DISK" matches the existing "disk", so its value changes without a second entry and the old
   // spelling of the name stays. "load" is new and is appended, with 0.5 stored as text. The empty
   // name adds nothing, and the call returns null.
   EXPECT_EQ(run(L"SetEventParameter($event, \"DISK\", \"/home\"); SetEventParameter($event, \"load\", 0.5); "
                 L"return SetEventParameter($event, \"\", \"lost\");"),
             L"null");
   EXPECT_EQ(ParametersOf(*event), L"disk=/home;load=0.5;");
}
