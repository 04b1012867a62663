// Condition objects over items whose values the test feeds: the script's
// result moves the state once each way with its event, a failed run sets
// Unknown, the poll is granted after the interval, the inputs size the
// items' caches, a client may store only inputs its user may read, and
// the script writes to objects only while writes are not restricted.
#include "automatic-rules-fixture.h"
#include "main-pool-run.h"
#include "posted-event-parameters.h"
#include "touch-function.h"

#include <ovcore-classes-condition.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-netobj.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-vm.h>
#include <ovtime.h>

#include <memory>

namespace
{
// The user of the editing session. The access test names USER_ID + 1 where it needs somebody else.
constexpr uint32_t USER_ID = 23;

// A session that differs from its base only in the user it reports, which is the user whose rights
// are checked when a request comes with it.
class EditorSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return USER_ID; }
};

// Has the form of a module's hook for the server's script environment; the test of script writes
// installs it to make touch known to the condition's script. The table is static, so it outlives
// the call that registers it.
void AddTouch(OVSL_ServerEnv *env)
{
   static const OVSL_ExtFunction functions[] = {{"touch", F_touch, 1, false}};
   env->registerFunctionSet(1, functions);
}

// One input as the client would give it. Function and poll count are sent as 16-bit fields, so
// larger values would be cut on the way.
struct Input
{
   uint32_t itemId;
   uint32_t ownerId;
   int function;
   int polls;
};

// A client's request to give the condition this script and these inputs.
OVCPMessage ChangeRequest(const wchar_t *script, std::initializer_list<Input> inputs)
{
   // The request always holds the script and the count, so it replaces both. An empty list sends a
   // count of 0 and clears the inputs.
   OVCPMessage msg;
   msg.setField(VID_SCRIPT, script);
   msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(inputs.size()));
   uint32_t fieldId = VID_LIST_BASE_4;
   for (const Input &input : inputs)
   {
      msg.setField(fieldId, input.itemId);
      msg.setField(fieldId + 1, input.ownerId);
      msg.setField(fieldId + 2, static_cast<uint16_t>(input.function));
      msg.setField(fieldId + 3, static_cast<uint16_t>(input.polls));
      // Input n starts at VID_LIST_BASE_4 + 10 * n, so the second one has its item at +10 and its
      // poll count at +13.
      fieldId += 10;
   }
   return msg;
}

// A test sets the script with configure, gives the two items values with feed, calls check on the
// condition and then looks at its state and at the events collected by the base fixture.
class ConditionTest : public AutomaticRulesTest
{
 protected:
   void SetUp() override
   {
      // The base comes first, since addItem puts the items on its node.
      AutomaticRulesTest::SetUp();
      load = addItem(L"load");
      temperature = addItem(L"temperature");
      condition = Insert(std::make_shared<ConditionObject>(false));
      condition->setName(L"hot and busy");
   }

   void TearDown() override
   {
      // The flag belongs to the whole server, so it is cleared here even when a test stopped early
      // at a failed assertion.
      ClearServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      AutomaticRulesTest::TearDown();
   }

   DCItem *addItem(const wchar_t *name)
   {
      // Ids count up, so the items of one test never share one and can be told apart as inputs.
      auto item = new DCItem(++m_lastItemId, name, DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                             DCI_RETENTION_DEFAULT, nullptr, web, name);
      EXPECT_TRUE(web->addDCObject(item, false, false));
      return item;
   }

   void feed(DCItem *item, const wchar_t *value)
   {
      bool updateStatus;
      // The clock is shared by all items and moves on one second per value, so each value is newer
      // than any fed before: the first is stamped 4102444801000, the next 4102444802000. The
      // status flag is required by the call but not used.
      EXPECT_EQ(item->processNewValue(Timestamp::fromMilliseconds(m_valueTime += 1000), value, &updateStatus, false), DCE_SUCCESS);
   }

   void configure(const wchar_t *script)
   {
      // The load becomes $1 and the temperature $2, both with function 0 and one poll. No session
      // is given, so no access check stands in the way. A failed assertion leaves only this
      // helper, and the calling test goes on.
      ASSERT_EQ(condition->modifyFromMessage(ChangeRequest(script, {{load->getId(), web->getId(), 0, 1},
                                                                    {temperature->getId(), web->getId(), 0, 1}}),
                                             nullptr),
                RCC_SUCCESS);
   }

   MainPoolRun mainPool;
   DCItem *load = nullptr;
   DCItem *temperature = nullptr;
   std::shared_ptr<ConditionObject> condition;
   int64_t m_valueTime = 4102444800000;
};
} // namespace

// The arguments and "$values" carry the same values in input order.
TEST_F(ConditionTest, ActivatesAndDeactivatesOnceEachWithItsEvents)
{
   // "$values" counts from 1, so $values[2] is the temperature, the same value as $2. With 70 and
   // 40 both comparisons hold; with 80 and 20 the second fails.
   configure(L"return ($1 > 50) && ($values[2] > 30);");
   struct Step
   {
      const wchar_t *load;
      const wchar_t *temperature;
      bool active;
      int status;
      uint32_t event; // 0 for none
   };
   // The steps build on each other and their order matters: the third stays active and the fifth
   // stays inactive, and neither may post an event, because an event belongs to a change of state
   // and not to a result.
   const Step steps[] = {
       {L"10", L"40", false, STATUS_NORMAL, 0},
       {L"70", L"40", true, STATUS_MAJOR, SYS_CONDITION_ACTIVATED},
       {L"80", L"45", true, STATUS_MAJOR, 0},
       {L"80", L"20", false, STATUS_NORMAL, SYS_CONDITION_DEACTIVATED},
       {L"90", L"10", false, STATUS_NORMAL, 0},
   };
   int previousStatus = condition->getStatus();
   for (const Step &step : steps)
   {
      SCOPED_TRACE(std::wstring(step.load) + L" " + step.temperature);
      feed(load, step.load);
      feed(temperature, step.temperature);
      // Counted after the values are fed and before the check, so the events looked at below are
      // those the check posted.
      size_t earlier = events.events().size();

      condition->check();

      EXPECT_EQ(condition->isActive(), step.active);
      EXPECT_EQ(condition->getStatus(), step.status);
      std::vector<PostedEvent> posted = events.events();
      std::vector<PostedEvent> stateEvents;
      for (size_t i = earlier; i < posted.size(); i++)
      {
         // Other events may be posted in the same run and do not count here.
         if ((posted[i].code == SYS_CONDITION_ACTIVATED) || (posted[i].code == SYS_CONDITION_DEACTIVATED))
            stateEvents.push_back(posted[i]);
      }
      ASSERT_EQ(stateEvents.size(), (step.event != 0) ? 1u : 0u);
      if (step.event != 0)
      {
         const PostedEvent &event = stateEvents[0];
         EXPECT_EQ(event.code, step.event);
         // This condition has no source object set, so the event is posted for the management
         // node.
         EXPECT_EQ(event.sourceObjectId, g_dwMgmtNode);
         EXPECT_EQ(ParameterNames(event), (std::vector<std::wstring>{L"conditionObjectId", L"conditionObjectName",
                                                                     L"previousConditionStatus", L"currentConditionStatus"}));
         EXPECT_EQ(Parameter(event, L"conditionObjectId"), std::to_wstring(condition->getId()));
         EXPECT_EQ(Parameter(event, L"conditionObjectName"), L"hot and busy");
         // The status as it was before the check, which is why it is remembered at the end of each
         // step.
         EXPECT_EQ(Parameter(event, L"previousConditionStatus"), std::to_wstring(previousStatus));
         EXPECT_EQ(Parameter(event, L"currentConditionStatus"), std::to_wstring(step.status));
      }
      previousStatus = condition->getStatus();
   }
}

// A failed run keeps the active flag, so the next false result deactivates.
TEST_F(ConditionTest, AFailedRunSetsUnknownAndKeepsTheState)
{
   // The script compiles although the function does not exist; the call fails only when it is
   // reached, with a load of 0. A load of 70 passes it by and returns true.
   configure(L"if ($1 == 0) return no_such_function(); return $1 > 50;");
   OVCPMessage source;
   // A request with one field changes that setting alone, so the script and the inputs from
   // configure stay.
   source.setField(VID_SOURCE_OBJECT, web->getId());
   ASSERT_EQ(condition->modifyFromMessage(source, nullptr), RCC_SUCCESS);
   feed(load, L"70");
   condition->check();
   ASSERT_TRUE(condition->isActive());

   feed(load, L"0");
   // Taken before the failed run, so the loop below covers both that run and the one after it:
   // neither may activate, and just one deactivates.
   size_t earlier = events.events().size();
   condition->check();
   EXPECT_EQ(condition->getStatus(), STATUS_UNKNOWN);
   EXPECT_TRUE(condition->isActive());
   EXPECT_FALSE(eventsOf(SYS_SCRIPT_ERROR).empty());

   // 10 is not 0 and not above 50, so the run succeeds with false. The condition was still active
   // and therefore deactivates, coming from Unknown and not from its active status.
   feed(load, L"10");
   condition->check();
   std::vector<PostedEvent> posted = events.events();
   int deactivations = 0;
   for (size_t i = earlier; i < posted.size(); i++)
   {
      EXPECT_NE(posted[i].code, SYS_CONDITION_ACTIVATED);
      if (posted[i].code == SYS_CONDITION_DEACTIVATED)
      {
         deactivations++;
         EXPECT_EQ(posted[i].sourceObjectId, web->getId()) << "the source object set by the client";
         EXPECT_EQ(Parameter(posted[i], L"previousConditionStatus"), std::to_wstring(STATUS_UNKNOWN));
      }
   }
   EXPECT_EQ(deactivations, 1);
   EXPECT_EQ(condition->getStatus(), STATUS_NORMAL);
}

TEST_F(ConditionTest, AnUnmanagedConditionIsNeitherPolledNorEvaluated)
{
   configure(L"return true;");
   // The script would return true, so an inactive condition after the check shows that it was not
   // run.
   condition->setMgmtStatus(false);
   EXPECT_FALSE(condition->lockForStatusPoll());
   condition->check();
   EXPECT_FALSE(condition->isActive());
   EXPECT_EQ(condition->getStatus(), STATUS_UNMANAGED);
}

TEST_F(ConditionTest, APollIsGrantedOnceMoreThanTheIntervalHasPassed)
{
   uint32_t interval = g_conditionPollingInterval;
   // The interval is in seconds. It is a global of the server, so the old value is kept and put
   // back at the end.
   g_conditionPollingInterval = 2;
   configure(L"return true;");
   ASSERT_TRUE(condition->lockForStatusPoll()) << "never polled";
   // A granted poll marks the condition as queued, and it is refused until statusPoll has run.
   EXPECT_FALSE(condition->lockForStatusPoll()) << "queued";
   condition->statusPoll(nullptr, nullptr, 0);
   EXPECT_TRUE(condition->isActive());
   // Read after the poll, so it may already be one second later than the time the condition noted.
   time_t polled = time(nullptr);
   EXPECT_FALSE(condition->lockForStatusPoll()) << "just polled";
   while (time(nullptr) <= polled + 2)
   {
      // The second polled + 2 is left out, as either answer may be right there. If the poll ran in
      // second 99 and polled is 100, three seconds have passed at 102 and the poll is granted; if
      // both fell in second 100, only two have passed and it is refused.
      if (time(nullptr) < polled + 2)
      {
         EXPECT_FALSE(condition->lockForStatusPoll());
      }
      ThreadSleepMs(100);
   }
   // At least three seconds have passed here, which is more than the interval of 2 in either case.
   EXPECT_TRUE(condition->lockForStatusPoll());
   g_conditionPollingInterval = interval;
}

TEST_F(ConditionTest, InputsSizeTheCachesOfTheirItems)
{
   struct Case
   {
      int function;
      int polls;
      uint32_t size;
   };
   // Functions 1 and 2 need as many values as their poll count, so 5 gives 5 and 12 gives 12.
   // Function 0 needs one value and function 3 needs two, whatever the count; the 9 shows that it
   // is ignored.
   const Case cases[] = {{0, 9, 1}, {3, 9, 2}, {1, 5, 5}, {2, 12, 12}};
   for (const Case &c : cases)
   {
      ASSERT_EQ(condition->modifyFromMessage(ChangeRequest(L"return true;", {{load->getId(), web->getId(), c.function, c.polls}}), nullptr),
                RCC_SUCCESS);
      EXPECT_EQ(condition->getCacheSizeForDCI(load->getId()), c.size) << c.function;
      // The item has to arrive at the same size by asking the conditions that use it.
      EXPECT_EQ(load->calculateRequiredCacheSize(web), c.size) << c.function;
   }
   // An item that is no input gets no demand from the condition and still keeps the one value it
   // needs itself.
   EXPECT_EQ(condition->getCacheSizeForDCI(temperature->getId()), 0u);
   EXPECT_EQ(temperature->calculateRequiredCacheSize(web), 1u);
}

// The hazard: the condition's status and events would show the values.
TEST_F(ConditionTest, AClientStoresOnlyInputsItsUserMayRead)
{
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.8.0.9"), 0));
   DCItem *secret = addItem(L"secret");
   IntegerArray<uint32_t> somebodyElse;
   // The list names another user, which shuts USER_ID out of this item although the node it stands
   // on is readable. The refusal then comes from the item's own list.
   somebodyElse.add(USER_ID + 1);
   secret->setAccessList(somebodyElse);
   web->setUserAccess(USER_ID, ACCESS_READ);
   other->setUserAccess(USER_ID, 0);
   struct Case
   {
      const char *description;
      Input input;
      uint32_t rcc;
   };
   const Case cases[] = {
       {"a readable object's item", {load->getId(), web->getId(), 0, 1}, RCC_SUCCESS},
       {"an object the user may not read", {load->getId(), other->getId(), 0, 1}, RCC_ACCESS_DENIED},
       {"an item the user may not see", {secret->getId(), web->getId(), 0, 1}, RCC_ACCESS_DENIED},
       // Made later, it would be read without a check.
       {"an object that does not exist", {load->getId(), 0x7FFFFFF0, 0, 1}, RCC_INVALID_OBJECT_ID},
   };
   EditorSession session;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.description);
      // Brings the condition back to a known script and no inputs. Without a session nothing is
      // checked, so this works after any case.
      ASSERT_EQ(condition->modifyFromMessage(ChangeRequest(L"return 1;", {}), nullptr), RCC_SUCCESS);
      // The input under test follows one that is accepted, so a refusal comes when part of the
      // list has already passed. None of that part may be stored.
      OVCPMessage request = ChangeRequest(L"return 2;", {{load->getId(), web->getId(), 0, 1}, c.input});
      request.setField(VID_ACTIVE_STATUS, static_cast<uint16_t>(STATUS_CRITICAL));
      EXPECT_EQ(condition->modifyFromMessage(request, &session), c.rcc);
      bool stored = (c.rcc == RCC_SUCCESS);
      EXPECT_EQ(condition->getInputs().size(), stored ? 2 : 0) << "a refusal changes nothing";
      json_t *json = condition->toJson(0);
      EXPECT_STREQ(json_string_value(json_object_get(json, "script")), stored ? "return 2;" : "return 1;");
      EXPECT_EQ(json_integer_value(json_object_get(json, "activeStatus")), stored ? STATUS_CRITICAL : STATUS_MAJOR);
      json_decref(json);
      // ChangeRequest does not carry the active status, so it is put back separately. Otherwise
      // the first case, which is accepted, would leave Critical and the next would find it where
      // it expects Major.
      OVCPMessage reset;
      reset.setField(VID_ACTIVE_STATUS, static_cast<uint16_t>(STATUS_MAJOR));
      ASSERT_EQ(condition->modifyFromMessage(reset, nullptr), RCC_SUCCESS);
   }
}

TEST_F(ConditionTest, TheScriptWritesToObjectsOnlyWhileWritesAreNotRestricted)
{
   // Has to be in place before the checks below, whose script calls touch.
   g_moduleList.addPlaceholder()->pfOVSLServerEnvConfig = AddTouch;
   configure(L"return touch($object);");
   // The script is set once and only the flag changes between the checks, so the flag has to be
   // obeyed at each run and not just when the script is stored.
   for (bool restricted : {true, false})
   {
      SCOPED_TRACE(restricted ? "restricted" : "not restricted");
      if (restricted)
         SetServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      else
         ClearServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      // Removes what an earlier run wrote, so a comment found after the check comes from this run.
      condition->setComments(nullptr);
      condition->check();
      const wchar_t *comments = condition->getComments().cstr();
      // The text may be null after the reset above, so it is tested before it is compared.
      EXPECT_EQ((comments != nullptr) && (wcscmp(comments, L"touched") == 0), !restricted);
      EXPECT_EQ(condition->isActive(), !restricted) << "the script returns whether it was allowed";
   }
}
