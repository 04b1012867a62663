// The node's named attributes (never its SSH password) and its data
// reconciliation: the rate on the test clock, and the announcements of its
// start and end.
#include "kernel/tests/log-capture.h"
#include "ovcore-nodes-clock.h"
#include "reconcile-fixture.h"

#include <ovcp-fields.h>
#include <ovcp.h>

namespace
{
// Tests a node in the object store on a clock they move themselves: a test sets s_nowMs, and
// TestClockMs hands that value to the node code once SetNodesClockMs has installed it, so the rate
// windows pass without waiting. SetUp gives each test a new node; results are read from its
// attributes, from a status message it fills or from the captured log.
int64_t s_nowMs = 0;
int64_t TestClockMs()
{
   return s_nowMs;
}

class NodeAttributes : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      node = Insert(std::make_shared<Node>(L"shell-host", InetAddress::LOOPBACK, 0));
   }
   void TearDown() override
   {
      // Taken out before the base teardown, or later code would go on reading a time frozen at the
      // last s_nowMs.
      SetNodesClockMs(nullptr);
      ReconcileTest::TearDown();
   }

   std::shared_ptr<Node> node;
};

TEST_F(NodeAttributes, SshLoginAndPortAreAttributesButNotThePassword)
{
   const struct
   {
      const wchar_t *name;
      const wchar_t *expected; // null: no attribute
   } cases[] = {
       {L"ssh.port", L"22"},
       {L"ssh.login", L""},
       {L"ssh.password", nullptr},
       {L"ssh.keyId", nullptr},
   };
   for (const auto &c : cases)
   {
      // cstrOrNull tells a missing attribute from an empty one: ssh.login exists with no text,
      // ssh.password does not exist.
      SharedString value = node->getCustomAttribute(c.name);
      if (c.expected == nullptr)
         EXPECT_EQ(value.cstrOrNull(), nullptr) << c.name;
      else
         EXPECT_STREQ(value.cstr(), c.expected) << c.name;
   }
   // With a password now stored, the null below shows that it is withheld, not merely unset.
   node->setSshCredentials(L"operator", L"hunter2");
   node->setSshPort(2222);
   EXPECT_STREQ(node->getCustomAttribute(L"ssh.login").cstr(), L"operator");
   EXPECT_STREQ(node->getCustomAttribute(L"ssh.port").cstr(), L"2222");
   EXPECT_EQ(node->getCustomAttribute(L"ssh.password").cstrOrNull(), nullptr);
}

TEST_F(NodeAttributes, TheReconciliationRateIsSmoothedOverFiveSecondWindows)
{
   OVCPMessage before(0, 0);
   EXPECT_FALSE(node->fillReconciliationStatusMessage(&before)) << "no bulk batch yet";
   EXPECT_FALSE(before.isFieldExist(VID_RECONCILIATION_STATE));

   SetNodesClockMs(TestClockMs);
   const struct
   {
      int64_t timeMs;
      int64_t backlog;
      double rate;
   } steps[] = {
       {0, 1000, 0},
       {6000, 400, 100},
       {8000, 300, 100}, // within the window: unchanged
       {12000, 100, 80}, // 0.6 * 100 + 0.4 * 300 / 6
   };
   // At 6000 the backlog fell by 600 in 6 s, which gives 100. At 12000 the drop is counted from
   // the 400 at 6000, not from the 300 at 8000: 300 in 6 s is 50, smoothed to 60 + 20 = 80.
   for (const auto &step : steps)
   {
      s_nowMs = step.timeMs;
      node->updateDataReconciliationStatus(step.backlog, 77);
      OVCPMessage msg(0, 0);
      ASSERT_TRUE(node->fillReconciliationStatusMessage(&msg));
      EXPECT_DOUBLE_EQ(msg.getFieldAsDouble(VID_RECONCILIATION_RATE), step.rate) << "at " << step.timeMs;
      EXPECT_EQ(msg.getFieldAsUInt32(VID_RECONCILIATION_COUNT), static_cast<uint32_t>(step.backlog));
      // The time of the last update moves with each call, also at 8000, where the rate stays.
      EXPECT_EQ(msg.getFieldAsInt64(VID_RECONCILIATION_LAST_UPDATE), step.timeMs);
      EXPECT_EQ(msg.getFieldAsInt64(VID_RECONCILIATION_TIME), 77);
      EXPECT_EQ(msg.getFieldAsUInt16(VID_RECONCILIATION_STATE), 1);
   }
   node->updateDataReconciliationStatus(0, 77);
   OVCPMessage done(0, 0);
   ASSERT_TRUE(node->fillReconciliationStatusMessage(&done));
   EXPECT_EQ(done.getFieldAsUInt16(VID_RECONCILIATION_STATE), 0) << "nothing left to send";
}

TEST_F(NodeAttributes, ReconciliationStartAndEndEachAnnounceTheNode)
{
   LogCapture capture;
   // Only 0 to 5 and 5 to 0 announce; the first 0 on an idle node and the repeated 5 do not, hence
   // two.
   for (int64_t backlog : {0, 5, 5, 0})
      node->updateDataReconciliationStatus(backlog, 0);
   std::wstring announcement = L"notification for shell-host [" + std::to_wstring(node->getId()) + L"] (flags=0x00000000)";
   EXPECT_EQ(capture.count(announcement), 2u);
}

TEST_F(NodeAttributes, ANodeWithoutAPinnedCertificateHasNoFingerprint)
{
   EXPECT_TRUE(node->getAgentCertificateFingerprint().isEmpty());
}
} // namespace
