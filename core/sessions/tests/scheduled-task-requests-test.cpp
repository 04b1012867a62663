// The scheduled task and agent tunnel requests on sessions without a
// socket, with the scheduler on a database made by the creation script: the
// audit records name the task by handler, object and schedule or time.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "recording-client-session.h"
#include "scheduler-test-support.h"

#include <ovcore-kernel-scheduler.h>
#include <ovcore-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <gtest/gtest.h>

namespace
{
constexpr uint64_t TASK_RIGHT = SYSTEM_ACCESS_MANAGE_TUNNELS;

void RecordTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
}

class ScheduledTaskRequestTest : public testing::Test
{
 protected:
   RecordingClientSession session;
   std::shared_ptr<Node> node;

   static void SetUpTestSuite()
   {
      StartTestScheduler();
      RegisterSchedulerTaskHandler(L"Test.Record", RecordTask, TASK_RIGHT);
   }
   static void TearDownTestSuite() { StopTestScheduler(); }
   void SetUp() override
   {
      InitObjects();
      node = Insert(std::make_shared<Node>(L"task-node", InetAddress::LOOPBACK, 0));
      session.setUserForTest(0, SYSTEM_ACCESS_FULL);
      session.enterState(true, true);
   }
   void TearDown() override
   {
      UnloadScheduledTasks();
      ExecuteSQL(L"DELETE FROM scheduled_tasks");
      ResetObjectStore();
   }

   std::shared_ptr<OVCPMessage> request(RecordingClientSession &s, uint16_t code, const std::function<void(OVCPMessage &)> &fill = nullptr)
   {
      s.clearSent();
      auto msg = new OVCPMessage(code, 9);
      if (fill)
         fill(*msg);
      s.dispatch(msg);
      EXPECT_EQ(s.sent().size(), 1u) << "code " << code;
      return s.sent().empty() ? std::make_shared<OVCPMessage>() : s.sent().back();
   }
   static uint32_t rcc(const std::shared_ptr<OVCPMessage> &reply) { return reply->getFieldAsUInt32(VID_RCC); }

   uint64_t onlyTaskId()
   {
      std::shared_ptr<OVCPMessage> list = request(session, CMD_GET_SCHEDULED_TASKS);
      EXPECT_EQ(list->getFieldAsUInt32(VID_SCHEDULED_TASK_COUNT), 1u);
      return list->getFieldAsUInt64(0x10000000); // the first task's id
   }
};

TEST_F(ScheduledTaskRequestTest, TaskLifeIsAuditedWithItsDescription)
{
   std::shared_ptr<OVCPMessage> handlers = request(session, CMD_GET_SCHEDULER_TASK_HANDLERS);
   EXPECT_EQ(rcc(handlers), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(handlers->getFieldAsUInt32(VID_TASK_HANDLER_COUNT), 1u);

   uint32_t nodeId = node->getId();
   EXPECT_EQ(rcc(request(session, CMD_ADD_SCHEDULED_TASK,
                         [nodeId](OVCPMessage &m)
                         {
                            m.setField(VID_TASK_HANDLER, L"Test.Record");
                            m.setField(VID_SCHEDULE, L"0 * * * *");
                            m.setField(VID_OBJECT_ID, nodeId);
                         })),
             static_cast<uint32_t>(RCC_SUCCESS));
   uint64_t taskId = onlyTaskId();
   ASSERT_NE(taskId, 0u);

   time_t executionTime = s_now + 3600;
   EXPECT_EQ(rcc(request(session, CMD_UPDATE_SCHEDULED_TASK,
                         [=](OVCPMessage &m)
                         {
                            m.setField(VID_SCHEDULED_TASK_ID, taskId);
                            m.setField(VID_TASK_HANDLER, L"Test.Record");
                            m.setField(VID_EXECUTION_TIME, static_cast<int64_t>(executionTime));
                            m.setField(VID_OBJECT_ID, nodeId);
                         })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(rcc(request(session, CMD_REMOVE_SCHEDULED_TASK, [=](OVCPMessage &m) { m.setField(VID_SCHEDULED_TASK_ID, taskId); })),
             static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(rcc(request(session, CMD_REMOVE_SCHEDULED_TASK, [=](OVCPMessage &m) { m.setField(VID_SCHEDULED_TASK_ID, taskId); })),
             static_cast<uint32_t>(RCC_INVALID_OBJECT_ID))
      << "gone, and not audited";

   wchar_t timeText[64];
   FormatTimestamp(executionTime, timeText);
   std::wstring object = L" for object task-node [" + std::to_wstring(nodeId) + L"]";
   std::wstring id = L"[" + std::to_wstring(taskId) + L"] ";
   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 3u);
   EXPECT_EQ(audit[0].text, L"Created scheduled task with handler Test.Record" + object + L" (schedule \"0 * * * *\")");
   EXPECT_EQ(audit[1].text, L"Updated scheduled task " + id + L"with handler Test.Record" + object + L" (execution time " + timeText + L")");
   EXPECT_EQ(audit[2].text, L"Deleted scheduled task " + id + L"with handler Test.Record" + object);
}

TEST_F(ScheduledTaskRequestTest, RefusedTaskIsAuditedAsDenied)
{
   RecordingClientSession plain(1000);
   plain.enterState(true, true);
   EXPECT_EQ(rcc(request(plain, CMD_ADD_SCHEDULED_TASK,
                         [](OVCPMessage &m)
                         {
                            m.setField(VID_TASK_HANDLER, L"Test.Record");
                            m.setField(VID_SCHEDULE, L"5 * * * *");
                            m.setField(VID_OBJECT_ID, 999999u);
                         })),
             static_cast<uint32_t>(RCC_ACCESS_DENIED));
   ASSERT_EQ(plain.audit().size(), 1u);
   EXPECT_FALSE(plain.audit()[0].success);
   EXPECT_EQ(plain.audit()[0].text, L"Access denied on creating scheduled task with handler Test.Record for object <unknown> [999999] "
                                    L"(schedule \"5 * * * *\")");
}

TEST_F(ScheduledTaskRequestTest, ATaskOfNoObjectIsDescribedByItsHandlerAlone)
{
   EXPECT_EQ(rcc(request(session, CMD_ADD_SCHEDULED_TASK,
                         [](OVCPMessage &m)
                         {
                            m.setField(VID_TASK_HANDLER, L"Test.Record");
                            m.setField(VID_SCHEDULE, L"5 * * * *");
                         })),
             static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(session.audit().size(), 1u);
   EXPECT_EQ(session.audit()[0].text, L"Created scheduled task with handler Test.Record (schedule \"5 * * * *\")");
}

TEST_F(ScheduledTaskRequestTest, TunnelRequestsTakeTheTunnelRight)
{
   EXPECT_EQ(rcc(request(session, CMD_GET_AGENT_TUNNELS)), static_cast<uint32_t>(RCC_SUCCESS));
   uint32_t nodeId = node->getId();
   EXPECT_EQ(rcc(request(session, CMD_BIND_AGENT_TUNNEL,
                         [nodeId](OVCPMessage &m)
                         {
                            m.setField(VID_TUNNEL_ID, 1u);
                            m.setField(VID_NODE_ID, nodeId);
                            m.setField(VID_CERT_MAPPING_METHOD, static_cast<uint16_t>(4));
                         })),
             static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
   EXPECT_EQ(rcc(request(session, CMD_BIND_AGENT_TUNNEL,
                         [nodeId](OVCPMessage &m)
                         {
                            m.setField(VID_TUNNEL_ID, 12345u);
                            m.setField(VID_NODE_ID, nodeId);
                         })),
             static_cast<uint32_t>(RCC_INVALID_TUNNEL_ID));

   RecordingClientSession plain(1000);
   plain.enterState(true, true);
   for (uint16_t code : {CMD_GET_AGENT_TUNNELS, CMD_BIND_AGENT_TUNNEL, CMD_UNBIND_AGENT_TUNNEL})
      EXPECT_EQ(rcc(request(plain, code)), static_cast<uint32_t>(RCC_ACCESS_DENIED)) << "code " << code;

   std::vector<RecordedAuditRecord> audit = session.audit();
   ASSERT_EQ(audit.size(), 1u) << "the list read only: a refused mapping method or tunnel is not audited";
   EXPECT_EQ(audit[0].text, L"Read list of agent tunnels");
   std::vector<RecordedAuditRecord> refused = plain.audit();
   ASSERT_EQ(refused.size(), 3u);
   EXPECT_EQ(refused[0].text, L"Access denied on reading list of agent tunnels");
   EXPECT_EQ(refused[1].text, L"Access denied on binding agent tunnel");
   EXPECT_EQ(refused[2].text, L"Access denied on unbinding agent tunnel");
}
} // namespace
