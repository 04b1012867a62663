// The main of every test program on the server core: before any test runs,
// the audit log writes the sessions' records, the client sessions hear the
// kernel's client notices and the object classes register, as the server's
// start-up connects and registers them, so a test sees that behaviour
// without knowing which folder owns it.
#include <ovcore-security-audit.h>
#include <ovcore-server-object-classes.h>
#include <ovcore-sessions.h>

#include <gtest/gtest.h>

namespace
{
class ObjectClassesEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      ConnectAuditLog();
      ConnectClientSessionBroadcaster();
      RegisterAllObjectClasses();
   }
};
}

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   testing::AddGlobalTestEnvironment(new ObjectClassesEnvironment);
   return RUN_ALL_TESTS();
}
