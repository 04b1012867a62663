// Scripts act on alarms through "Alarm" objects, each method only with its
// right on the alarm's source object: a user with just that right, a user
// with every other right, and the read-only context; comments land in
// alarm_notes as the script's user, the AI comment is asked for that user,
// and the lookups find only alarms the user may view.
#include "fake-llm-server.h"
#include "alarm-manager.h"
#include "alarm-test-support.h"
#include "object-script-run.h"

#include <ovcore-ai.h>
#include <ovcore-config-tools-helpdesk-stub.h>
#include <ovcore-events-alarm-comments.h>
#include <ovcore-events-alarm-script.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>

#include <ovrcc.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// These user IDs share their names with enumerators of Context. That works because an enum class
// keeps its enumerators in its own scope: Context::WITH_RIGHT is the context, WITH_RIGHT the user.
constexpr uint32_t WITH_RIGHT = 0x4101;
constexpr uint32_t WITHOUT_RIGHT = 0x4102;

enum class Context
{
   WITH_RIGHT,
   WITHOUT_RIGHT,
   READ_ONLY
};

// The fixture runs the alarm manager with a stub help desk and a canned AI answer. A test raises
// an alarm, sets the rights with grantOnly, then passes a script to run, which picks the security
// context and offers the alarm as "$a".
class AlarmScriptTest : public AlarmTest
{
 protected:
   void SetUp() override
   {
      AlarmTest::SetUp();
      RegisterHelpDeskLink(&m_helpdesk);
      ASSERT_TRUE(InitAlarmManager());
      StartAlarmManagerThreads();
      // The spaces around the answer are deliberate: the tests expect "Restart the service."
      // without them, so the trimming is checked too.
      SetTestLLMAnswer(" Restart the service. ");
   }

   void TearDown() override
   {
      // The manager is shut down first, while the base fixture's set-up, the help-desk link and
      // the AI answer its threads may use are still in place.
      ShutdownAlarmManager();
      AlarmTest::TearDown();
      // The registered link points at a member of this fixture, so it has to be dropped before the
      // fixture is destroyed.
      ResetHelpDeskLinkForTests();
      SetTestLLMAnswer(nullptr);
   }

   // The script's result with a copy of the alarm as "$a" in the context.
   std::wstring run(const std::wstring &source, uint32_t alarmId, Context context)
   {
      // The cast to the base class gives both branches of the conditional a common type, which two
      // unrelated derived pointers lack. The context is handed to RunObjectScript and not deleted
      // here.
      OVSL_SecurityContext *security =
          (context == Context::READ_ONLY)
              ? static_cast<OVSL_SecurityContext *>(new OVSL_ReadOnlySecurityContext())
              : new OVSL_UserSecurityContext((context == Context::WITH_RIGHT) ? WITH_RIGHT : WITHOUT_RIGHT, L"test", 0);
      // The script also gets the ID as the variable id, which the lookup cases compare with what
      // they found.
      std::wstring program = L"id = " + std::to_wstring(alarmId) + L"; " + source;
      // The copy behind "$a" is fetched here in C++ with no user involved, so it exists even for a
      // user who may not view the alarm. A refusal therefore comes from the method under test, not
      // from a missing object.
      return RunObjectScript(program.c_str(), m_nodeA, security,
                             [alarmId](OVSL_VM *vm)
                             { vm->setGlobalVariable(OVSL_Identifier("$a"), CreateAlarmScriptObject(vm, FindAlarmById(alarmId))); });
   }

   // Gives the first user only the right and the second every other one.
   void grantOnly(uint64_t right)
   {
      // The two sets complement each other: a method that checks the wrong right fails for the
      // first user, or succeeds for the second.
      m_nodeA->setUserAccess(WITH_RIGHT, right);
      m_nodeA->setUserAccess(WITHOUT_RIGHT, ACCESS_ALL & ~right);
   }

   StubHelpDeskLink m_helpdesk;
};

struct Case
{
   const char *what;
   const wchar_t *source;
   uint64_t right;
   bool openIssue;
   // The script's text when the right is there and when it is missing. A refusal is no script
   // error: methods return false, null or an empty list, and lookups find nothing.
   const wchar_t *allowed;
   const wchar_t *refused;
};

// Reading the comments takes the update right, not the read right. Its "1" is the one comment the
// test adds before each run.
const Case s_cases[] = {
    {"acknowledge", L"return $a->acknowledge();", OBJECT_ACCESS_UPDATE_ALARMS, false, L"true", L"false"},
    {"add a comment", L"c = $a->addComment(\"checked\", false); return (c == null) ? \"none\" : (c > 0);", OBJECT_ACCESS_UPDATE_ALARMS,
     false, L"true", L"none"},
    {"read the comments", L"return $a->getComments().size;", OBJECT_ACCESS_UPDATE_ALARMS, false, L"1", L"0"},
    {"resolve", L"return $a->resolve();", OBJECT_ACCESS_TERM_ALARMS, false, L"true", L"false"},
    {"terminate", L"return $a->terminate(false);", OBJECT_ACCESS_TERM_ALARMS, false, L"true", L"false"},
    {"link a helpdesk issue", L"return $a->setHelpdeskReference(\"HD-7\");", OBJECT_ACCESS_CREATE_ISSUE, false, L"true", L"false"},
    {"close the helpdesk issue", L"return $a->closeHelpdeskIssue();", OBJECT_ACCESS_CREATE_ISSUE, true, L"true", L"false"},
    {"unlink the helpdesk issue", L"return $a->unlinkFromHelpdesk();", OBJECT_ACCESS_CREATE_ISSUE, true, L"true", L"false"},
    {"ask the AI assistant", L"return $a->requestAiAssistantComment();", OBJECT_ACCESS_READ_ALARMS, false, L"Restart the service.",
     L"null"},
    {"find by identifier", L"x = FindAlarmById(id); return (x != null) && (x->id == id);", OBJECT_ACCESS_READ_ALARMS, false, L"true",
     L"false"},
    {"find by key", L"x = FindAlarmByKey(\"disk\"); return (x != null) && (x->id == id);", OBJECT_ACCESS_READ_ALARMS, false, L"true",
     L"false"},
    {"find by key pattern", L"x = FindAlarmByKeyRegex(\"^di\"); return (x != null) && (x->id == id);", OBJECT_ACCESS_READ_ALARMS, false,
     L"true", L"false"},
};
} // namespace

TEST_F(AlarmScriptTest, EveryMethodNeedsItsRightOnTheSource)
{
   for (const Case &c : s_cases)
   {
      for (Context context : {Context::WITH_RIGHT, Context::WITHOUT_RIGHT, Context::READ_ONLY})
      {
         // Every run gets a fresh alarm, because most scripts change its state or its help-desk
         // link. The key can stay "disk" because the alarm is deleted at the end of each pass;
         // otherwise raising it would only repeat the old one.
         uint32_t alarmId = raise(NODE_A, L"disk", 3);
         ASSERT_NE(alarmId, 0u) << c.what;
         uint32_t noteId = 0;
         ASSERT_EQ(UpdateAlarmComment(alarmId, &noteId, L"first", 0, false), static_cast<uint32_t>(RCC_SUCCESS)) << c.what;
         if (c.openIssue)
         {
            // The block ends the lock before the script runs; the list is touched directly only to
            // open the issue.
            AlarmListLock lock;
            wchar_t reference[64];
            ASSERT_EQ(g_alarmList.find(alarmId)->openHelpdeskIssue(reference), static_cast<uint32_t>(RCC_SUCCESS)) << c.what;
         }
         grantOnly(c.right);
         // The read-only context views alarms and refuses every change.
         bool allowed = (context == Context::WITH_RIGHT) || ((context == Context::READ_ONLY) && (c.right == OBJECT_ACCESS_READ_ALARMS));
         // For example, "read the comments" needs the update right, so the read-only context must
         // give "0", while "find by key" needs only the read right and must give "true" there.
         EXPECT_EQ(run(c.source, alarmId, context), allowed ? c.allowed : c.refused)
             << c.what << " in context " << static_cast<int>(context);
         DeleteAlarm(alarmId, false);
      }
   }
}

TEST_F(AlarmScriptTest, CommentsAndTheAICommentCarryTheScriptsUser)
{
   uint32_t alarmId = raise(NODE_A, L"disk", 3);
   // Two rights are needed: adding and listing comments takes the update right, asking the
   // assistant the read right.
   grantOnly(OBJECT_ACCESS_UPDATE_ALARMS | OBJECT_ACCESS_READ_ALARMS);
   EXPECT_EQ(run(L"c = $a->addComment(\"on it\"); l = $a->getComments(); "
                 L"return classof(l[0]) .. \" \" .. l[0]->text .. \" \" .. l[0]->userId .. \" \" .. (l[0]->id == c);",
                 alarmId, Context::WITH_RIGHT),
             L"AlarmComment on it " + std::to_wstring(WITH_RIGHT) + L" true");
   // The script saw its own user on the comment; this checks that the stored row names that user
   // too.
   EXPECT_EQ(QueryValue((L"SELECT user_id FROM alarm_notes WHERE alarm_id=" + std::to_wstring(alarmId)).c_str()),
             std::to_wstring(WITH_RIGHT));
   EXPECT_EQ(run(L"return $a->requestAiAssistantComment();", alarmId, Context::WITH_RIGHT), L"Restart the service.");
   EXPECT_EQ(GetLastAIAssistantQueryUser(), WITH_RIGHT);
}

TEST_F(AlarmScriptTest, AttributesShowTheCopyAsItWasTaken)
{
   uint32_t alarmId = raise(NODE_A, L"disk", 3);
   grantOnly(ACCESS_ALL);
   // Without a template of the event's code the name is the code.
   std::shared_ptr<EventTemplate> eventTemplate = FindEventTemplateByCode(EVENT_CODE);
   std::wstring name = (eventTemplate != nullptr) ? eventTemplate->getName() : std::to_wstring(EVENT_CODE);
   // Both calls succeed and change the alarm in the list, yet the state printed is still 0,
   // because the attributes are read from the copy taken before the script began.
   EXPECT_EQ(
       run(L"a = $a; return a->acknowledge() .. a->resolve() .. \" \" .. a->state .. \" \" .. a->eventName .. \" \" .. a->sourceObject;",
           alarmId, Context::WITH_RIGHT),
       L"truetrue 0 " + name + L" " + std::to_wstring(NODE_A));
   // A wrong number of arguments stops the script with error 12, even for a user who holds every
   // right: two are too many for acknowledge, none too few for addComment.
   EXPECT_EQ(run(L"return $a->acknowledge(1, 2);", alarmId, Context::WITH_RIGHT), L"error 12");
   EXPECT_EQ(run(L"return $a->addComment();", alarmId, Context::WITH_RIGHT), L"error 12");
   EXPECT_EQ(run(L"return $a->getComments().size;", alarmId, Context::WITH_RIGHT), L"0");
}
