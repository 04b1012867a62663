// The main of every test program on the server core: before any test runs,
// the object classes, the saved record counters and the hooks through which
// lower folders reach higher ones register as the server's start-up
// registers them, so a test sees the folders' behaviour without knowing
// which folder owns it.
#include <ovcore-events-script-errors.h>
#include <ovcore-nodes-icmp-statistic-period.h>
#include <ovcore-objects-maintenance-scheduled.h>
#include <ovcore-server-object-classes.h>
#include <ovcore-security-object-access.h>
#include <ovcore-server-saved-id-counters.h>

#include <gtest/gtest.h>

namespace
{
class ServerRegistrationsEnvironment : public testing::Environment
{
public:
   void SetUp() override
   {
      RegisterAllObjectClasses();
      RegisterAllSavedIdCounters();
      InstallMaintenanceScheduledSetter();
      InstallMaintenanceAccessCheck();
      RegisterIcmpStatisticPeriodHandler();
      InstallScriptErrorEventReporter();
   }
};
}

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   testing::AddGlobalTestEnvironment(new ServerRegistrationsEnvironment);
   return RUN_ALL_TESTS();
}
