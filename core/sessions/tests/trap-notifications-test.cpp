// A trap sent by net-snmp's snmptrap to the server's trap receiver on a free
// loopback port reaches, as a trap log record, the session that follows
// traps with the right to read the trap log and the node's alarms, and no
// other.
#include "lookup-tree.h"
#include "recording-client-session.h"
#include "snmp-tool-state.h"
#include "wait-until.h"

#include <ovcore-comm-snmp-traps.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects.h>
#include <ovcore-security-system-rights.h>

#include <ovthreadpool.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// A client session that registers itself for its lifetime, so the server's notifications can reach
// it. User, rights and subscription are chosen separately, which lets the test take away one of
// them at a time.
class TrapFollower : public RecordingClientSession
{
 public:
   TrapFollower(uint32_t userId, uint64_t rights, bool subscribed) : RecordingClientSession(userId)
   {
      enterState(true, true);
      setUserForTest(userId, rights);
      if (subscribed)
      {
         auto request = new OVCPMessage(CMD_CHANGE_SUBSCRIPTION, 3);
         request->setField(VID_NAME, L"Core.SNMP.Traps");
         request->setField(VID_OPERATION, static_cast<uint16_t>(1));
         dispatch(request);
         // Drops what the subscription request caused to be sent. The test takes any sent message
         // as a trap record, so a reply left here would count as one.
         clearSent();
      }
      // Comes last, so the session is fully set up and its record of sent messages is empty before
      // a notification can arrive.
      RegisterClientSession(this);
   }
   ~TrapFollower() override { UnregisterClientSession(this); }
};
} // namespace

TEST(TrapNotifications, ATrapReachesOnlyTheSubscribedSessionWithTheRights)
{
   if (access("/usr/bin/snmptrap", X_OK) != 0)
      GTEST_SKIP() << "net-snmp tools are not installed";
   UsePrivateSnmpToolState();
   g_clientThreadPool = ThreadPoolCreate(L"CLIENT", 2, 4);
   InitObjects();
   auto device = Insert(std::make_shared<Node>(L"device", Address(L"10.9.7.20"), 0));
   device->setSnmpSecurityContext(SNMP_SecurityContext("public"));
   // User 5 may read the node and its alarms, user 6 the node only. That is the whole difference
   // between the first session and the last one below.
   device->setUserAccess(5, ACCESS_READ | ACCESS_READ_ALARMS);
   device->setUserAccess(6, ACCESS_READ);
   SetTrapSourceLookup([device](int32_t, const InetAddress &address) { return address.isLoopback() ? device : nullptr; });
   // Port 0: the kernel chooses, and the receiver tells which.
   ASSERT_TRUE(ConfigWriteInt(L"SNMP.Traps.ListenerPort", 0, true));
   StartSnmpTrapReceiver();
   ASSERT_TRUE(WaitUntil([] { return SnmpTrapReceiverListeningPort() != 0; }));
   uint16_t port = SnmpTrapReceiverListeningPort();
   {
      TrapFollower entitled(5, SYSTEM_ACCESS_VIEW_TRAP_LOG, true);
      TrapFollower withoutRight(5, 0, true);
      TrapFollower unsubscribed(5, SYSTEM_ACCESS_VIEW_TRAP_LOG, false);
      TrapFollower withoutAlarmAccess(6, SYSTEM_ACCESS_VIEW_TRAP_LOG, true);
      std::string command =
          "/usr/bin/snmptrap -M /nonexistent -m '' -r 0 -t 3 -v 2c -c public 127.0.0.1:" + std::to_string(port) + " '' .1.3.6.1.6.3.1.1.5.1 >/dev/null 2>&1";
      // The receiver may still be binding: the trap goes again until one arrives.
      for (int attempt = 0; (attempt < 20) && entitled.sent().empty(); attempt++)
      {
         // A version 2c trap is not acknowledged, so exit status 0 means it was sent, not that it
         // arrived. With 500 ms per round, the 20 rounds wait about 10 seconds at most.
         ASSERT_EQ(std::system(command.c_str()), 0);
         entitled.waitForSent(1, std::chrono::milliseconds(500));
      }
      ASSERT_FALSE(entitled.sent().empty());
      // Only the first record is examined, as repeated sending may have produced more.
      auto record = entitled.sent()[0];
      EXPECT_EQ(record->getCode(), CMD_TRAP_LOG_RECORDS);
      EXPECT_EQ(record->getFieldAsUInt32(VID_NUM_RECORDS), 1u);
      EXPECT_EQ(record->getFieldAsUInt32(VID_LIST_BASE + 3), device->getId());
      EXPECT_EQ(std::wstring(record->getFieldAsString(VID_LIST_BASE + 4, nullptr, 0)), L".1.3.6.1.6.3.1.1.5.1");
      EXPECT_TRUE(withoutRight.sent().empty());
      EXPECT_TRUE(unsubscribed.sent().empty());
      EXPECT_TRUE(withoutAlarmAccess.sent().empty());
   }
   StopSnmpTrapReceiver();
   // Releases the lambda's reference to the node, and the next line the test's own, before the
   // object store is reset.
   SetTrapSourceLookup(nullptr);
   device.reset();
   ResetObjectStore();
   ThreadPoolDestroy(g_clientThreadPool);
   g_clientThreadPool = nullptr;
}
