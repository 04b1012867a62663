// What a matching rule does with the event: its actions at once or delayed
// under timer keys, snooze and cancellation on the scheduler's test clock,
// custom attributes it may and may not write, the log flag, and the loop
// guard of chain calls with its once-a-day report.
#include "action-test-support.h"
#include "log-capture.h"

#include <ovcore-datacoll.h>
#include <ovcore-events-alarms.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-scheduler.h>

#include <ovsrvflags.h>

#include <initializer_list>

namespace
{
// A rule for the test's event from its JSON form (flags, actions and the
// rest as the import reads them).
std::shared_ptr<EPRule> MakeRule(const char *json)
{
   json_error_t error;
   json_t *definition = json_loads(json, 0, &error);
   EXPECT_NE(definition, nullptr) << error.text;
   // Written over whatever the JSON text holds, so rules made from the same text still differ in
   // their guid.
   json_object_set_new(definition, "guid", json_string(uuid::generate().toString().getUTF8String()));
   // Adds the severity bits to the flags in the text, for without them the rule would refuse the
   // event. When "flags" is absent, jansson reads the missing value as 0.
   json_object_set_new(definition, "flags", json_integer(RF_ALL_SEVERITIES | json_integer_value(json_object_get(definition, "flags"))));
   // Keeps the filter from being empty, since a rule with an empty filter never matches.
   json_object_set_new(definition, "events", json_pack("[i]", ACTION_EVENT_CODE));
   auto rule = std::make_shared<EPRule>(definition, nullptr);
   json_decref(definition);
   return rule;
}

// Flattens the effects of all matching rules into one list in the order they were recorded, so
// comparing it checks both what was done and in which sequence.
std::vector<std::string> EffectTypes(const Event &event)
{
   std::vector<std::string> types;
   for (const std::unique_ptr<EventRuleExecution> &execution : event.getRuleExecutions())
      for (const EventRuleEffect &effect : execution->getEffects())
         types.push_back(effect.type);
   return types;
}

// Holds one policy for the whole test. A test sets up chains, calls process() for each event and
// then looks at the event's effects, the action log, the scheduler or the alarms.
class RuleProcessing : public ActionTestBase
{
 protected:
   void SetUp() override
   {
      ActionTestBase::SetUp();
      StartDBWriter();
      // Incident creation is delayed through a task of this name; the handler must be known to the
      // scheduler before a rule schedules one.
      RegisterSchedulerTaskHandler(L"Incident.CreateFromAlarm", IgnoreTask, 0);
      g_flags |= AF_EVENT_PROCESSING_METADATA;
      addAction(1, ACTION_FORWARD_EVENT, L"", L"", L"forwarder");
   }
   void TearDown() override
   {
      g_flags &= ~AF_EVENT_PROCESSING_METADATA;
      // Alarms are deleted while the database writer still runs, and the tables are cleared once
      // it has stopped, so no late write can put rows back for the next test.
      for (const std::unique_ptr<Alarm> &alarm : GetAlarms(0, false))
         DeleteAlarm(alarm->getAlarmId(), false);
      StopDBWriter();
      ClearTables({L"alarms", L"alarm_events", L"alarm_notes", L"alarm_state_changes"});
      ActionTestBase::TearDown();
   }

   // Chain 0 is where processing starts. Tests call this again in mid-test, and the new chain
   // takes the place of the old one while timers and alarms stay as they were.
   void setMainChain(std::initializer_list<std::shared_ptr<EPRule>> rules) { addChain(0, L"Main", rules); }
   void addChain(uint32_t id, const wchar_t *name, std::initializer_list<std::shared_ptr<EPRule>> rules)
   {
      auto chain = std::make_shared<EventPolicyChain>(id, name, L"");
      for (const std::shared_ptr<EPRule> &rule : rules)
         chain->appendRule(rule);
      m_policy.putChain(chain);
   }
   // Sends a new event through the policy, with ids counting up from 1001, so that each execution
   // can be traced to its event.
   std::unique_ptr<Event> process()
   {
      std::unique_ptr<Event> event = MakeActionEvent(++m_lastEventId);
      m_policy.processEvent(event.get());
      return event;
   }
   // Expands macros against an event of the same kind as process() makes. Its id is 0, so this
   // suits text that depends on the source, as %i does, and not on the single event.
   String expanded(const wchar_t *text) { return MakeActionEvent(0)->expandText(text, nullptr); }

   EventProcessingPolicy m_policy;
   uint64_t m_lastEventId = 1000;
};
} // namespace

TEST_F(RuleProcessing, ADelayedActionWaitsUnderItsKeyUntilALaterRuleCancelsIt)
{
   setMainChain({MakeRule(R"({"actions":[{"id":1,"timerDelay":"1m","timerKey":"delay-%i"}]})")});
   std::unique_ptr<Event> event = process();
   // The task is filed under the expanded key, not under the text in the rule, so the lookup needs
   // the expansion too.
   String key = expanded(L"delay-%i");
   EXPECT_EQ(CountScheduledTasksByKey(key), 1);
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"action"}));
   EXPECT_TRUE(event->getRuleExecutions()[0]->getEffects()[0].scheduled);
   EXPECT_TRUE(ExecutionLog().empty());

   // The cancelling rule comes from a later event, and its own key expands to the same text
   // because both events have the same source.
   setMainChain({MakeRule(R"({"timerCancellations":["delay-%i"]})")});
   LogCapture log;
   event = process();
   EXPECT_EQ(CountScheduledTasksByKey(key), 0);
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"timer-cancel"}));
   EXPECT_TRUE(log.contains(std::wstring(L"Delayed action execution with key \"") + key.cstr() + L"\" cancelled")) << log.dump();
   // Moves the clock to the moment the action was due, one minute on, to show that nothing is left
   // to run.
   s_now += 60;
   RunOneTimeSchedulerPass();
   // Due actions run on pool threads; without the wait, the log could look empty only because the
   // action had not finished.
   ThreadPoolWaitForIdle();
   EXPECT_TRUE(ExecutionLog().empty());
}

TEST_F(RuleProcessing, ADelayedActionRunsWhenItsTimeComesWithTheEventItKept)
{
   // A delay without a unit is in seconds: nothing happens at 59, and the action runs at 60.
   setMainChain({MakeRule(R"({"actions":[{"id":1,"timerDelay":"60"}]})")});
   uint64_t eventId = process()->getId();
   s_now += 59;
   RunOneTimeSchedulerPass();
   EXPECT_TRUE(ExecutionLog().empty());
   s_now += 1;
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitForExecutions(1));
   EXPECT_EQ(ExecutionLog().find(1)->second.eventId, eventId);
}

// After a restart the task has only its text: the event comes back from
// the event log, and a task whose event is gone does nothing.
TEST_F(RuleProcessing, ADelayedActionSurvivesARestart)
{
   setMainChain({MakeRule(R"({"comments":"restart rule","actions":[{"id":1,"timerDelay":"60"}]})")});
   std::unique_ptr<Event> kept = process();
   // Only the first event goes to the event log. The second is processed but not stored, so after
   // the reload its task has nothing to find.
   StoreInEventLog(*kept);
   process();
   // Drops the tasks from memory and reads them back from the database, which leaves them without
   // the event object they were scheduled with.
   UnloadScheduledTasks();
   ASSERT_TRUE(LoadScheduledTasks());
   LogCapture log;
   s_now += 60;
   RunOneTimeSchedulerPass();
   ASSERT_TRUE(WaitForExecutions(1));
   // One execution is what the stored event yields. Waiting for idle also gives the other task its
   // chance, so the row count of 1 proves that it did nothing.
   ASSERT_TRUE(WaitFor(AllTasksIdle));
   std::multimap<uint32_t, LoggedExecution> rows = ExecutionLog();
   ASSERT_EQ(rows.size(), 1u);
   EXPECT_EQ(rows.find(1)->second.eventId, kept->getId());
   EXPECT_TRUE(log.contains(L"original event is unavailable")) << log.dump();
}

TEST_F(RuleProcessing, ASnoozeBlocksRepeatsUntilACancellingRuleLiftsIt)
{
   auto snoozing = MakeRule(R"({"actions":[{"id":1,"blockingTimerKey":"snooze-%i","snoozeTime":"10m"}]})");
   setMainChain({snoozing});
   LogCapture log;
   // The first event runs the action and starts the snooze; the other two are blocked, hence one
   // execution and two log lines.
   for (int i = 0; i < 3; i++)
      process();
   EXPECT_EQ(ExecutionLog().size(), 1u);
   EXPECT_EQ(log.count(L"execution blocked by timer"), 2u) << log.dump();

   // Rules work in chain order, so the timer is already lifted when the second rule looks at it
   // for the same event. In the reverse order the action would still be blocked.
   setMainChain({MakeRule(R"({"timerCancellations":["snooze-%i"]})"), snoozing});
   process();
   EXPECT_EQ(ExecutionLog().size(), 2u);

   // A snooze without a blocking key holds nothing back.
   setMainChain({MakeRule(R"({"actions":[{"id":1,"snoozeTime":"10m"}]})")});
   process();
   process();
   // The two earlier executions plus one for each of the last two events.
   EXPECT_EQ(ExecutionLog().size(), 4u);
}

TEST_F(RuleProcessing, AnAlarmIsRaisedByItsKeyAndEndedByTheSameKey)
{
   setMainChain({MakeRule(R"({"flags":8,"alarmSeverity":5,"alarmKey":"key-%i","alarmMessage":"raised on %n"})")});
   std::unique_ptr<Event> event = process();
   ASSERT_EQ(EffectTypes(*event), (std::vector<std::string>{"alarm"}));
   // The id of an "alarm" effect is the alarm's own id, which leads from the event to the alarm.
   uint32_t alarmId = event->getRuleExecutions()[0]->getEffects()[0].id;
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   ASSERT_NE(alarm, nullptr);
   EXPECT_EQ(alarm->getCurrentSeverity(), event->getSeverity()) << "severity 5 takes the event's";
   EXPECT_STREQ(alarm->getMessage().cstr(), L"raised on source");
   EXPECT_STREQ(event->getLastAlarmKey().cstr(), expanded(L"key-%i").cstr());
   EXPECT_EQ(event->getLastAlarmId(), alarmId);

   // Severity 6 ends the alarm with the matching key instead of raising one, and needs no message.
   setMainChain({MakeRule(R"({"flags":8,"alarmSeverity":6,"alarmKey":"key-%i"})")});
   event = process();
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"alarm-terminate"}));
   EXPECT_EQ(std::unique_ptr<Alarm>(FindAlarmById(alarmId)), nullptr);
}

TEST_F(RuleProcessing, ADelayedIncidentKeepsItsTaskTextWithinTheLimit)
{
   // Far more than fits, because the whole task text has to stay below 2048 characters.
   std::string description(5000, 'd');
   setMainChain({MakeRule((R"({"flags":)" + std::to_string(RF_GENERATE_ALARM | RF_CREATE_INCIDENT | RF_AI_ANALYZE_INCIDENT) +
                           R"(,"alarmSeverity":3,"alarmKey":"incident","alarmMessage":"down","incidentDelay":60,"incidentDescription":")" +
                           description + R"(","incidentAIPrompt":"look closer"})")
                              .c_str())});
   std::unique_ptr<Event> event = process();
   // The incident is scheduled before the alarm effect is recorded, so it comes first in the list.
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"incident-scheduled", "alarm"}));
   ScheduledTask *task = FindScheduledTaskByHandlerId(L"Incident.CreateFromAlarm", false);
   ASSERT_NE(task, nullptr);
   String data(task->getParameters()->m_persistentData);
   EXPECT_LT(data.length(), 2048u);
   json_t *json = json_loads(std::string(data.getUTF8String()).c_str(), 0, nullptr);
   ASSERT_NE(json, nullptr) << data.cstr();
   EXPECT_STREQ(json_string_value(json_object_get(json, "title")), "down");
   EXPECT_STREQ(json_string_value(json_object_get(json, "aiPrompt")), "look closer");
   // Only the description is shortened, and no more than needed: over 1900 of its 5000 characters
   // remain, while title and prompt stay whole and the JSON still parses.
   EXPECT_GT(strlen(json_string_value(json_object_get(json, "description"))), 1900u);
   json_decref(json);
}

TEST_F(RuleProcessing, AnAlarmRuleThatResolvesWithoutAKeyStillRunsItsActions)
{
   // Severity 7 resolves an alarm by key. With an empty key there is nothing to look for, so no
   // alarm effect is recorded, but the actions that follow must not be skipped.
   setMainChain({MakeRule(R"({"flags":8,"alarmSeverity":7,"alarmKey":"","actions":[{"id":1}]})")});
   std::unique_ptr<Event> event = process();
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"action"}));
   EXPECT_EQ(ExecutionLog().size(), 1u);
}

// A server setting prefix must be written in the rule: event text may not
// bring it in.
TEST_F(RuleProcessing, CustomAttributesAreWrittenUnlessTheirNameIsRefused)
{
   m_source->setCustomAttribute(L"prefix", SharedString(L"SysConfig:"), 0, StateChange::IGNORE);
   m_source->setCustomAttribute(L"old", SharedString(L"1"), 0, StateChange::IGNORE);
   // Of the five names to set, two get through. One gains its SysConfig: prefix by expansion, one
   // starts with $$, and one expands to nothing. Of the two deletions, the second is refused for
   // the same reason as the expanded prefix.
   setMainChain({MakeRule(R"({"customAttributeSetActions":{"fromRule":"%n","SysConfig:ICMP.PollingInterval":"30",
                              "%{prefix}Topology.PollingInterval":"1","$$hidden":"x","%{missing}":"y"},
                              "customAttributeDeleteActions":["old","%{prefix}ICMP.PollingInterval"]})")});
   LogCapture log;
   std::unique_ptr<Event> event = process();
   EXPECT_STREQ(m_source->getCustomAttribute(L"fromRule").cstr(), L"source");
   // Also shows that the refused deletion had no effect, since its name expands to exactly this
   // attribute.
   EXPECT_STREQ(m_source->getCustomAttribute(L"SysConfig:ICMP.PollingInterval").cstr(), L"30");
   EXPECT_TRUE(m_source->getCustomAttribute(L"SysConfig:Topology.PollingInterval").isNull());
   EXPECT_TRUE(m_source->getCustomAttribute(L"$$hidden").isNull());
   EXPECT_TRUE(m_source->getCustomAttribute(L"old").isNull());
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"custom-attribute-set", "custom-attribute-set", "custom-attribute-delete"}));
   // One refusal comes from the set list and one from the delete list; the other skipped names are
   // not reported with this text.
   EXPECT_EQ(log.count(L"its prefix comes from event data"), 2u) << log.dump();
}

TEST_F(RuleProcessing, TheLogFlagIsForcedEitherWay)
{
   // When both flags are set, forcing the log on wins over forcing it off.
   for (auto [flags, expected] :
        {std::pair<uint32_t, uint32_t>{RF_FORCE_LOG, EF_LOG}, {RF_FORCE_NO_LOG, 0}, {RF_FORCE_LOG | RF_FORCE_NO_LOG, EF_LOG}})
   {
      setMainChain({MakeRule(String::format(L"{\"flags\":%u}", flags).getUTF8String())});
      EXPECT_EQ(process()->getFlags() & EF_LOG, expected) << flags;
   }
}

TEST_F(RuleProcessing, StorageWritesAndDowntimeRequestsAreRecordedInWorkOrder)
{
   // The key that expands to nothing leaves no second delete effect. With both downtime flags set
   // only the start is recorded, and the AI request comes before the log flag.
   struct Case
   {
      std::string json;
      std::vector<std::string> effects;
   } cases[] = {
       {R"({"pstorageSetActions":{"k-%i":"v"},"pstorageDeleteActions":["old","%{missing}"]})", {"pstorage-set", "pstorage-delete"}},
       {R"({"flags":)" + std::to_string(RF_START_DOWNTIME | RF_END_DOWNTIME) + "}", {"downtime-start"}},
       {R"({"flags":)" + std::to_string(RF_END_DOWNTIME) + R"(,"downtimeTag":"backup"})", {"downtime-end"}},
       {R"({"aiAgentInstructions":"explain","flags":)" + std::to_string(RF_FORCE_LOG) + "}", {"ai-analysis", "log-flag"}},
   };
   for (const Case &c : cases)
   {
      setMainChain({MakeRule(c.json.c_str())});
      EXPECT_EQ(EffectTypes(*process()), c.effects) << c.json;
   }
}

TEST_F(RuleProcessing, AChainLoopIsSkippedAndReportedOnceADay)
{
   // The calls form the path 0, 1, 2 and then 1 again. A call holds just a chain id, so the rules
   // can be built before the chains they name exist.
   auto callB = MakeRule("{}");
   callB->addChainCall(1);
   auto callA = MakeRule("{}");
   callA->addChainCall(2);
   auto backToA = MakeRule("{}");
   backToA->addChainCall(1);
   setMainChain({callB});
   addChain(1, L"A", {callA});
   addChain(2, L"B", {backToA});

   std::unique_ptr<Event> event = process();
   // The third call finds chain 1 still active on the way down, so it is recorded as a loop and
   // not followed; the walk ends there.
   EXPECT_EQ(EffectTypes(*event), (std::vector<std::string>{"chain-call", "chain-call", "chain-call-loop"}));
   std::vector<std::unique_ptr<Event>> posted = TakePostedEvents();
   ASSERT_EQ(posted.size(), 1u);
   EXPECT_EQ(posted[0]->getCode(), static_cast<uint32_t>(SYS_EPP_CHAIN_LOOP));
   EXPECT_EQ(posted[0]->getSourceId(), ACTION_SOURCE_ID);
   const EventParameters &parameters = posted[0]->getParameters();
   ASSERT_EQ(parameters.size(), 4);
   // The chain that made the call comes first, then the chain it tried to enter again.
   EXPECT_STREQ(parameters.getValue(0), L"B");
   EXPECT_STREQ(parameters.getValue(1), L"A");
   EXPECT_STREQ(parameters.getValue(2), L"1");

   // The first report was already taken from the queue above, so an event found now could only
   // come from this second loop.
   process();
   EXPECT_TRUE(TakePostedEvents().empty()) << "a second loop within a day posts nothing";
}
