// What scripts read and change of an event through "$event": an event of
// twenty named parameters in a table of reads and writes, its tags, its
// JSON text, the argument errors of the methods, and the source object and
// item it leads to under the script's read right.
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-events-event-script.h>
#include <ovcore-events-event.h>
#include <ovcore-script-objects-security.h>

#include <ovsl-vm.h>

#include <string>

namespace
{
// Enough for a two-digit name such as $20, and the limit the rows probe: index 19 is the last that
// answers, 20 gives null.
constexpr int PARAMETERS = 20;

class EventScriptTest : public NetObjScriptTest
{
 protected:
   // Parameter n is called "name" and n and holds "v" and n, so a wrong position shows at once in
   // the result. Severity 2 and the message "disk full" are the values that ignored writes must
   // leave in place.
   void SetUp() override
   {
      NetObjScriptTest::SetUp();
      event = std::make_unique<Event>();
      event->setSource(node->getId());
      event->setSeverity(2);
      event->setMessage(L"disk full");
      for (int i = 1; i <= PARAMETERS; i++)
         event->addParameter((L"name" + std::to_wstring(i)).c_str(), (L"v" + std::to_wstring(i)).c_str());
   }

   // Runs a script with the node as $object and the event as $event. For NONE it passes a null
   // security context, so no rights are checked; otherwise it makes a context for the operator or
   // the viewer.
   std::wstring run(const wchar_t *source, ScriptUser user = ScriptUser::NONE)
   {
      OVSL_SecurityContext *context =
          (user == ScriptUser::NONE) ? nullptr
                                     : new OVSL_UserSecurityContext((user == ScriptUser::OPERATOR) ? s_operator : s_viewer, L"test", 0);
      // The script works on the fixture's own event and not on a copy, so a test can look at the
      // event's parameters after the script has ended.
      return RunObjectScript(source, node, context, [this](OVSL_VM *vm) { SetEventScriptGlobal(vm, event.get()); });
   }

   std::unique_ptr<Event> event;
};
} // namespace

// Each row starts from the same event, writes to it through a method or an attribute and reads the
// result back in one script.
TEST_F(EventScriptTest, ParametersSeverityAndMessagesReadAndChange)
{
   struct Case
   {
      const wchar_t *source;
      const wchar_t *expected;
   };
   // Positions are counted in two ways. $1, setParameter(1, ...) and parameters[1] mean the first
   // parameter, while getParameter(0) does, so setParameter(1, "one") is read back with
   // getParameter(0). Position 0 is null in the arrays and ignored by setParameter. Names match in
   // any case, and of two equal names the first is found. A severity above 4 leaves the old 2,
   // text that is no number becomes 0, and 3.9 becomes 3. Null leaves the message alone but
   // empties customMessage. Tags come back sorted, without the empty one.
   const Case cases[] = {
       {L"return $event->$3;", L"v3"},
       {L"return $event->$20;", L"v20"},
       {L"return $event->getParameter(0);", L"v1"},
       {L"return $event->getParameter(19);", L"v20"},
       {L"return $event->getParameter(20);", L"null"},
       {L"return $event->getParameter(-1);", L"null"},
       {L"return $event->getParameter(\"NAME7\") .. $event->Name7;", L"v7v7"},
       {L"return $event->getParameter(\"nothing\");", L"null"},
       {L"return ($event->parameters[0] == null) .. $event->parameters[1] .. $event->parameterNames[20];", L"truev1name20"},
       {L"$event->$2 = \"two\"; return $event->$2 .. $event->parameterNames[2];", L"twoname2"},
       {L"$event->setParameter(1, \"one\"); return $event->getParameter(0) .. $event->name1;", L"oneone"},
       {L"$event->setParameter(0, \"none\"); return $event->$1;", L"v1"},
       {L"$event->setSeverity(5); return $event->severity;", L"2"},
       {L"$event->setSeverity(4); return $event->severity;", L"4"},
       {L"$event->severity = \"critical\"; return $event->severity;", L"0"},
       {L"$event->severity = true; return $event->severity;", L"1"},
       {L"$event->severity = 7; return $event->severity;", L"2"},
       {L"$event->severity = 3.9; return $event->severity;", L"3"},
       {L"$event->message = null; return $event->message;", L"disk full"},
       {L"$event->setMessage(\"new\"); return $event->message;", L"new"},
       {L"$event->customMessage = \"c\"; $event->customMessage = null; return $event->customMessage;", L""},
       {L"$event->myParam = 5; return $event->MYPARAM;", L"5"},
       {L"$event->addParameter(\"dup\", 1); $event->addParameter(\"dup\", 2); return $event->getParameter(\"DUP\");", L"1"},
       {L"$event->setNamedParameter(\"\", \"x\"); $event->setNamedParameter(\"NAME3\", \"three\"); return $event->$3;", L"three"},
       {L"$event->correlateTo(77); return $event->rootId;", L"77"},
       {L"return $event->expandString(\"%m\");", L"disk full"},
       {L"$event->addTag(\"\"); $event->addTag(\"b\"); $event->addTag(\"a\"); return $event->tags[0] .. \" \" .. $event->tagList;",
        L"a a,b"},
       {L"$event->addTag(\"a\"); $event->removeTag(\"a\"); return $event->hasTag(\"a\");", L"false"},
       {L"return $event->setParameter(1.5, \"x\");", L"error 19"},
       {L"return $event->setParameter(1, null);", L"error 17"},
       {L"return $event->addParameter();", L"error 12"},
       {L"return $event->addParameter(1, 2, 3);", L"error 12"},
       {L"return $event->hasTag(null);", L"error 17"},
       {L"return $event->correlateTo(\"seven\");", L"error 19"},
       {L"return $event->dci;", L"null"},
       {L"return $event->source->name;", L"switch"},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(run(c.source), c.expected) << c.source;
      // The scripts change the event, so the tree and the event are built again after each row.
      // Ending on SetUp leaves the fixture complete for the TearDown that the test framework runs
      // itself.
      TearDown();
      SetUp();
   }
}

TEST_F(EventScriptTest, WritesBeyondTheEndPadWithEmptyParameters)
{
   // The first write lands in position 25 and adds 21 to 24 as empty parameters; the second then
   // fills one of those, 23, and does not lengthen the list. With no return statement the script's
   // result is null.
   ASSERT_EQ(run(L"$event->setParameter(25, \"x\"); $event->$23 = \"y\";"), L"null");
   const EventParameters &parameters = event->getParameters();
   // An assertion that ends the test, because the reads below go up to index 24 and need all 25
   // entries.
   ASSERT_EQ(parameters.size(), 25);
   // The C++ index is one less than the script's position: index 20 is $21, the first one added,
   // index 22 is $23 and index 24 is $25. Parameters created by position have no name.
   EXPECT_STREQ(parameters.getName(20), L"");
   EXPECT_STREQ(parameters.getValue(21), L"");
   EXPECT_STREQ(parameters.getValue(22), L"y");
   EXPECT_STREQ(parameters.getName(24), L"");
   EXPECT_STREQ(parameters.getValue(24), L"x");
   // The last of the original twenty keeps its name, so the padding starts right behind it.
   EXPECT_STREQ(parameters.getName(19), L"name20");
}

TEST_F(EventScriptTest, JsonIsIndentedByThreeSpaces)
{
   std::wstring json = run(L"return $event->toJson();");
   // Checks the indent together with the order: "id" is the first member after the opening brace.
   // The second search is for the last parameter, which shows that the list is written to its end.
   EXPECT_NE(json.find(L"{\n   \"id\""), std::wstring::npos) << json;
   EXPECT_NE(json.find(L"\"name\": \"name20\""), std::wstring::npos) << json;
}

TEST_F(EventScriptTest, SourceAndItemNeedTheRightToReadThem)
{
   auto item = new DCItem(4242, L"Disk", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                          nullptr, node, L"disk");
   // The node must hold the item, because the event carries only the item's id and finds the item
   // through its source object.
   ASSERT_TRUE(node->addDCObject(item, false, false));
   event->setDciId(4242);
   EXPECT_EQ(run(L"return $event->dci->name .. \" \" .. $event->source->name;", ScriptUser::VIEWER), L"Disk switch");
   // The same user and event as before, with only the right on the node taken away. Both
   // attributes turn to null and the script does not fail.
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(run(L"return ($event->dci == null) .. ($event->source == null);", ScriptUser::VIEWER), L"truetrue");
   // The id 4242 is still set, but the new source has no such item. The script runs without a
   // user, so this null is not a matter of rights.
   event->setSource(spare->getId());
   EXPECT_EQ(run(L"return $event->dci;"), L"null");
}

// Every listed name is found, whatever its place in the class's table.
TEST_F(EventScriptTest, EveryAttributeAnswersWithItsType)
{
   // The event has no item, so dci is null while dciId is still a number. The alarm key and
   // message are strings although no alarm was set.
   const std::pair<const wchar_t *, const wchar_t *> attributes[] = {
       {L"code", L"uint32"},         {L"customMessage", L"string"}, {L"dci", L"null"},           {L"dciId", L"uint32"},
       {L"id", L"uint64"},           {L"lastAlarmId", L"uint32"},   {L"lastAlarmKey", L"string"}, {L"lastAlarmMessage", L"string"},
       {L"message", L"string"},      {L"name", L"string"},          {L"origin", L"int32"},        {L"originTimestamp", L"int64"},
       {L"parameterNames", L"array"}, {L"parameters", L"array"},    {L"rootId", L"uint64"},       {L"severity", L"uint32"},
       {L"source", L"object"},       {L"sourceId", L"uint32"},      {L"tagList", L"string"},      {L"tags", L"array"},
       {L"timestamp", L"int64"},
   };
   // Reading changes nothing, so one event serves all the names, unlike the table of writes above.
   for (const auto &[name, type] : attributes)
      EXPECT_EQ(run((std::wstring(L"return typeof($event->") + name + L");").c_str()), type) << name;
}
