// The scheduled task "Execute.Script": the library script of the task's data
// runs with its arguments for the task's object only when the owner has the
// control right there, and under the owner's rights.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-security-users.h>
#include <ovcore-security.h>

#include <ovrcc.h>
#include <ovsl-library.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
constexpr uint32_t TARGET_ID = 64400;
constexpr uint32_t SCRIPT_ID = 64401;

// One user, one object and one library script are created for the whole suite and shared by its
// tests. The script leaves two traces, the persistent value "sched" and the custom attribute
// "byTask" on the target; stored() and attribute() read them back, so a test can tell how far a
// run got. SetUp wipes both traces, and the object's access rights are left for each test to set.
class ScheduledScript : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_EQ(CreateNewUser(L"task-owner", false, &s_owner), static_cast<uint32_t>(RCC_SUCCESS));
      s_target = std::make_shared<TestObject>(TARGET_ID, L"task-target");
      NetObjInsert(s_target, false, false); // as loaded, so it keeps its identifier
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      // The storage write comes first in the script, so a stored value proves that main was
      // entered with its arguments, even if the attribute change is refused or the division fails
      // afterwards. The division sits on the fourth line of the source, which is the line number
      // the run-time error case expects; moving script lines changes that message.
      library->addScript(new OVSL_LibraryScript(SCRIPT_ID, uuid::generate(), L"Sched",
                                                MemCopyStringW(L"function main(a, b) {\n"
                                                               L"   WritePersistentStorage(\"sched\", a .. \"|\" .. b[0] .. \"|\" .. b[1]);\n"
                                                               L"   if ($object != null) $object->setCustomAttribute(\"byTask\", a);\n"
                                                               L"   x = 0; if (a == \"fail\") return 1 \\ x;\n}\n"),
                                                &s_env));
      library->unlock();
   }
   static void TearDownTestSuite()
   {
      OVSL_Library *library = GetServerScriptLibrary();
      library->lock();
      library->deleteScript(SCRIPT_ID);
      library->unlock();
      ShutdownUsers();
   }
   void SetUp() override
   {
      // The cases that expect an empty stored value depend on this reset, since a value left by an
      // earlier run would look like a script that had started.
      ShutdownPersistentStorage();
      s_target->deleteCustomAttribute(L"byTask");
   }

   // Calls the task handler directly with the suite's user as owner, so no scheduler or waiting is
   // involved and all effects can be checked on return. An objectId of 0 stands for a task without
   // an object.
   static void run(const wchar_t *data, uint32_t objectId)
   {
      ExecuteScheduledScript(std::make_shared<ScheduledTaskParameters>(L"task", s_owner, objectId, data, nullptr, nullptr));
   }
   static std::wstring stored() { return GetPersistentStorageValue(L"sched").cstr(); }
   static std::wstring attribute() { return s_target->getCustomAttribute(L"byTask").cstr(); }

   static uint32_t s_owner;
   static std::shared_ptr<TestObject> s_target;
   static OVSL_ServerEnv s_env;
};

uint32_t ScheduledScript::s_owner = 0;
std::shared_ptr<TestObject> ScheduledScript::s_target;
OVSL_ServerEnv ScheduledScript::s_env;
} // namespace

TEST_F(ScheduledScript, TheScriptRunsUnderTheOwnersRightsOnlyWithControl)
{
   // The identifier is assigned when the user is created, so the expected log lines have to be
   // built at run time; that is why the line column is a std::wstring and the others are plain
   // pointers.
   const std::wstring owner = std::to_wstring(s_owner);
   // Each row pairs a set of rights and a task text with the traces and the log line it must give.
   // The two traces are read together: "a|b|c" stored with an empty attribute means the script ran
   // but its change to the object was refused, while both empty means the script never started.
   struct
   {
      const char *what;
      uint64_t rights;
      const wchar_t *data;
      const wchar_t *stored;
      const wchar_t *attribute;
      std::wstring line;
   } cases[] = {
       {"control and modify", OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL | OBJECT_ACCESS_MODIFY, L" Sched (\"x, y\", %(1, 2))", L"x, y|1|2",
        L"x, y", L"ExecuteScheduledScript(Sched): Script executed successfully on object \"task-target\" [64400]"},
       {"control alone: the change needing modify is refused", OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL, L"Sched(a, %(b, c))", L"a|b|c",
        L"", L"Access denied: user " + owner + L", object task-target [64400], required access 0x0000000000000002"},
       {"no control", OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY, L"Sched(a, %(b, c))", L"", L"",
        L"ExecuteScheduledScript(Sched): access denied for userId " + owner + L" object \"task-target\" [64400]"},
       {"arguments that do not parse", OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL, L"Sched(\"a\" b)", L"", L"",
        L"ExecuteScheduledScript(Sched): argument parsing error (object \"task-target\" [64400])"},
       {"a run-time error", OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL, L"Sched(fail, %(1, 2))", L"fail|1|2", L"",
        L"ExecuteScheduledScript(Sched): Script execution error on object \"task-target\" [64400]: Error 9 in line 4: Divide by zero"},
       {"a script the library lacks", OBJECT_ACCESS_READ | OBJECT_ACCESS_CONTROL, L"Missing(1)", L"", L"",
        L"ExecuteScheduledScript(Missing): cannot create VM (object \"task-target\" [64400])"},
   };
   for (const auto &c : cases)
   {
      // The framework calls SetUp once per test, not once per row, so the loop repeats it to keep
      // one row's traces out of the next.
      SetUp();
      // The second row relies on this call taking away the modify right that the first row gave.
      s_target->setUserAccess(s_owner, c.rights);
      // A new capture for each row, opened before the run, makes the counts below cover that run
      // alone.
      LogCapture log(7);
      run(c.data, TARGET_ID);
      EXPECT_EQ(stored(), c.stored) << c.what << "\n" << log.dump();
      EXPECT_EQ(attribute(), c.attribute) << c.what;
      EXPECT_EQ(log.count(c.line), 1u) << c.what << "\n" << log.dump();
      // The line checked above may come from elsewhere, as with the "Access denied" row, so the
      // handler's own lines are counted by their common prefix. This also catches a run that
      // reports an error and then success.
      EXPECT_EQ(log.count(L"ExecuteScheduledScript("), 1u) << c.what << ": one line of the handler per run\n" << log.dump();
   }
}

TEST_F(ScheduledScript, WithoutObjectTheScriptRunsAlone)
{
   LogCapture log(7);
   // With no object there are no rights to grant first, and $object is null in the script, so the
   // attribute step is skipped and only the stored value shows the run.
   run(L"Sched(alone, %(1, 2))", 0);
   EXPECT_EQ(stored(), L"alone|1|2");
   EXPECT_TRUE(log.contains(L"ExecuteScheduledScript(Sched): Script executed successfully (not attached to object)")) << log.dump();
   // The string and the argument list are both left open, so parsing fails. Both runs share one
   // capture, which is why the checks look for a line and do not count lines.
   run(L"Sched(\"open", 0);
   EXPECT_TRUE(log.contains(L"ExecuteScheduledScript(Sched): argument parsing error (not attached to object)")) << log.dump();
}
