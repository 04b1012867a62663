// Maintenance through the web API: entered and left now, entry and exit
// tasks at set times, a recurring entry with its duration, and an exit that
// cannot be scheduled taking its entry back.
#include "object-operations-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-classes-template.h>

#include <ctime>

namespace
{
class ObjectMaintenanceTest : public ObjectOperationsTest
{
 protected:
   // The operator holds the task rights as well as read and maintenance on the node, so a test
   // that expects a refusal has to take another user, another object or a bad body.
   void SetUp() override
   {
      operatorUser = NewUser(TASK_RIGHTS);
      node = insert(std::make_shared<Node>(L"maintained", InetAddress::parse("10.64.0.1"), 0), g_infrastructureServiceRoot);
      node->setUserAccess(operatorUser.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_MAINTENANCE);
   }

   // Takes the user as an argument, so that the same node can be asked for by users with other
   // rights.
   ApiReply set(const ApiUser &user, const std::string &body) { return Post(user, path(*node, "/set-maintenance"), body); }

   ApiUser operatorUser;
   std::shared_ptr<Node> node;
};

TEST_F(ObjectMaintenanceTest, EnteredAndLeftNow)
{
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(set(operatorUser, R"({"maintenance":true,"comments":"patching"})").status, 204);
   EXPECT_TRUE(node->isInMaintenanceMode());
   EXPECT_EQ(set(operatorUser, R"({"maintenance":false})").status, 204);
   EXPECT_FALSE(node->isInMaintenanceMode());
   // Compares the whole list, so it also proves that each change wrote one record and nothing else
   // was recorded between them.
   EXPECT_EQ(auditMessages(mark),
             (std::vector<std::wstring>{L"Object maintained entered to maintenance state", L"Object maintained left to maintenance state"}));

   ApiUser stranger = NewUser(TASK_RIGHTS);
   // This user has the same task rights but may only read the node, so the 403 shows that the
   // right on the object is checked as well.
   node->setUserAccess(stranger.id, OBJECT_ACCESS_READ);
   EXPECT_EQ(set(stranger, R"({"maintenance":true})").status, 403);
   EXPECT_EQ(Post(operatorUser, path(*node, "/set-maintenance"), "").status, 400);
   auto tmpl = insert(std::make_shared<Template>(L"no maintenance"), g_templateRoot);
   // The right is granted on the template, so the refusal can only come from its class, which has
   // no maintenance mode.
   tmpl->setUserAccess(operatorUser.id, OBJECT_ACCESS_MAINTENANCE);
   ApiReply incompatible = Post(operatorUser, path(*tmpl, "/set-maintenance"), R"({"maintenance":true})");
   EXPECT_EQ(incompatible.status, 400);
   EXPECT_EQ(Reason(incompatible), "Incompatible operation");
}

TEST_F(ObjectMaintenanceTest, SetTimesScheduleTheEntryAndTheExit)
{
   // A day ahead, so neither task can come due and run during the test.
   time_t start = time(nullptr) + 86400;
   // The start is sent as a number and the end as ISO 8601 text, to show that both forms are read
   // and may be mixed.
   std::string body = "{\"startTime\":" + std::to_string(start) + ",\"endTime\":\"" + FormatISO8601Timestamp(start + 3600) +
                      "\",\"comments\":\"night work\"}";
   EXPECT_EQ(set(operatorUser, body).status, 204);
   std::vector<TaskView> tasks = tasksOf(*node);
   ASSERT_EQ(tasks.size(), 2u);
   EXPECT_EQ(tasks[0].handler, L"Maintenance.Enter");
   EXPECT_EQ(tasks[0].executionTime, start);
   EXPECT_EQ(tasks[1].handler, L"Maintenance.Leave");
   EXPECT_EQ(tasks[1].executionTime, start + 3600);
   for (const TaskView &task : tasks)
   {
      EXPECT_EQ(task.comments, L"night work");
      // Stays empty, since the exit has a task of its own; only a recurring entry carries a
      // duration here.
      EXPECT_EQ(task.persistentData, L"");
      EXPECT_EQ(task.owner, operatorUser.id);
   }
   EXPECT_FALSE(node->isInMaintenanceMode());
}

TEST_F(ObjectMaintenanceTest, OnlyAnEndTimeEntersNowWhenAskedAndSchedulesTheExit)
{
   // No start time is given, so the entry happens with the request and only the exit, two hours
   // ahead, becomes a task.
   EXPECT_EQ(set(operatorUser, "{\"maintenance\":true,\"endTime\":" + std::to_string(time(nullptr) + 7200) + "}").status, 204);
   EXPECT_TRUE(node->isInMaintenanceMode());
   std::vector<TaskView> tasks = tasksOf(*node);
   ASSERT_EQ(tasks.size(), 1u);
   EXPECT_EQ(tasks[0].handler, L"Maintenance.Leave");
}

TEST_F(ObjectMaintenanceTest, BadTimesAreRefusedBeforeAnythingIsScheduled)
{
   // Ten minutes ahead, and used for both start and end in the last case: equal times are refused,
   // so the end must be strictly later.
   std::string now = std::to_string(time(nullptr) + 600);
   struct Case
   {
      std::string body;
      const char *reason;
   };
   const Case cases[] = {
       {R"({"startTime":"not a time"})", "Invalid startTime format"},
       {R"({"startTime":true})", "Invalid startTime format"},
       {R"({"endTime":0})", "Invalid endTime format"},
       {"{\"startTime\":" + now + ",\"endTime\":" + now + "}", "endTime must be after startTime"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = set(operatorUser, c.body);
      EXPECT_EQ(reply.status, 400) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   // Checked once after the loop, so it holds for all four refused bodies together.
   EXPECT_TRUE(tasksOf(*node).empty());
}

TEST_F(ObjectMaintenanceTest, AnExitThatCannotBeScheduledTakesItsEntryBack)
{
   // These rights are enough to schedule an entry but not the exit that goes with it, so the
   // request fails at its second step, after the entry is in place.
   ApiUser entryOnly = NewUser(SYSTEM_ACCESS_OWN_TASKS | MAINTENANCE_TASK_RIGHT);
   node->setUserAccess(entryOnly.id, OBJECT_ACCESS_MAINTENANCE);
   time_t start = time(nullptr) + 86400;
   int32_t mark = GetLastAuditRecordId();
   ApiReply reply = set(entryOnly, "{\"startTime\":" + std::to_string(start) + ",\"endTime\":" + std::to_string(start + 60) + "}");
   EXPECT_EQ(reply.status, 403);
   EXPECT_TRUE(tasksOf(*node).empty());
   EXPECT_FALSE(node->isInMaintenanceMode());
   // An entry that was taken back leaves no record, just as it leaves no task.
   EXPECT_TRUE(auditMessages(mark).empty());
}

TEST_F(ObjectMaintenanceTest, RecurringEntryCarriesItsDuration)
{
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(set(operatorUser, R"({"schedule":"0 2 * * 6","duration":90,"comments":"weekly"})").status, 204);
   std::vector<TaskView> tasks = tasksOf(*node);
   ASSERT_EQ(tasks.size(), 1u);
   EXPECT_EQ(tasks[0].handler, L"Maintenance.Enter");
   EXPECT_EQ(tasks[0].schedule, L"0 2 * * 6");
   // The duration in minutes travels with the entry task as text; there is a single task because
   // the exit depends on when each entry happens.
   EXPECT_EQ(tasks[0].persistentData, L"90");
   EXPECT_EQ(tasks[0].comments, L"weekly");
   EXPECT_EQ(auditMessages(mark), std::vector<std::wstring>{L"Recurring maintenance for object maintained scheduled at \"0 2 * * 6\" for 90 minutes"});

   struct Case
   {
      const char *body;
      const char *reason;
   };
   // A missing duration is treated like 0, and 2147483648 is 2^31, one more than a signed 32-bit
   // number holds. The last two cases have a valid duration, so their refusal comes from the
   // schedule, which is empty or not a string.
   const Case cases[] = {
       {R"({"schedule":"0 2 * * 6","duration":0})", "Valid maintenance duration in minutes is required for recurring maintenance schedule"},
       {R"({"schedule":"0 2 * * 6"})", "Valid maintenance duration in minutes is required for recurring maintenance schedule"},
       {R"({"schedule":"0 2 * * 6","duration":2147483648})", "Valid maintenance duration in minutes is required for recurring maintenance schedule"},
       {R"({"schedule":"","duration":5})", "Invalid schedule format"},
       {R"({"schedule":7,"duration":5})", "Invalid schedule format"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = set(operatorUser, c.body);
      EXPECT_EQ(reply.status, 400) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   // The one task from the accepted request is still there: the refused ones neither added a task
   // nor removed it.
   EXPECT_EQ(tasksOf(*node).size(), 1u);
}
} // namespace
