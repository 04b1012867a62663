// The built leef.ovm as the server loads it, in a process of its own: its
// descriptor and metadata, and the core's audit log and agent message
// dispatch reaching rsyslogd through it once the server has started.
#include "audited-api-fixture.h"
#include "leef-collector.h"
#include "loaded-module.h"

#include <ovcore-security-audit.h>
#include <ovcp.h>
#include <ovcp-fields.h>

namespace
{
class LeefModuleTest : public AuditedApiTest
{
 protected:
   static LeefCollector &collector()
   {
      static LeefCollector c;
      return c;
   }
   static void SetUpTestSuite()
   {
      AuditedApiTest::SetUpTestSuite();
      ASSERT_TRUE(collector().start());
      // Port and vendor have to be set before the modules load, because the module's settings are
      // fixed at its initialisation.
      ASSERT_TRUE(g_serverConfig.setValue(L"/LEEF/Port", static_cast<uint32_t>(collector().port())));
      ASSERT_TRUE(g_serverConfig.setValue(L"/LEEF/Vendor", L"Tester"));
      // Leaves the module under test as the only one on the list.
      g_moduleLoadList.clear();
      // The empty wide literal in front turns the narrow path macro into a wide string when the
      // two are joined.
      g_moduleLoadList.add(L"" LEEF_MODULE);
      ASSERT_TRUE(LoadServerModules());
   }
   static void TearDownTestSuite()
   {
      const OVMODULE *leef = LoadedModule(L"LEEF");
      // Teardown also runs after a failed set-up, when the module may not be loaded.
      if (leef != nullptr)
         leef->pfShutdown();
      collector().stop();
      AuditedApiTest::TearDownTestSuite();
   }
};

TEST_F(LeefModuleTest, AuditRecordsAndAgentMessagesGoOutOnceStarted)
{
   std::string vendor;
   EXPECT_EQ(LoadedModuleMetadataName(LEEF_MODULE, &vendor), "LEEF");
   EXPECT_EQ(vendor, "Tovik");

   const OVMODULE *leef = LoadedModule(L"LEEF");
   ASSERT_NE(leef, nullptr);
   ASSERT_NE(leef->pfServerStarted, nullptr);
   EXPECT_NE(leef->pfProcessAgentCustomMessage, nullptr);
   EXPECT_NE(leef->pfOnAuditRecord, nullptr);
   // Called by hand in place of the server's start. Until then no sender thread runs, and records
   // would only collect in the queue.
   leef->pfServerStarted();

   // The record is written again until one arrives, so more than one line may match; only the
   // first is looked at.
   ASSERT_TRUE(collector().waitUntilReceiving([] { WriteAuditLog(L"TEST", true, 0, L"", 0, 0, L"%ls", L"through the core"); }));
   std::vector<std::string> lines = collector().linesWith("through the core", 1);
   ASSERT_FALSE(lines.empty());
   EXPECT_EQ(lines[0].substr(0, 7), "<109>1 ");
   EXPECT_NE(lines[0].find("LEEF:2.0|Tester|Orvane|"), std::string::npos) << lines[0];
   // The user id 0 passed above is exported under the name system.
   EXPECT_NE(lines[0].find("^usrName=system"), std::string::npos) << lines[0];

   OVCPMessage message(206, 1);
   // A single record with nothing but a description, sent for node id 0: the other fields may be
   // absent.
   message.setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(1));
   message.setField(0x10000000 + 4, L"agent says hello");
   // Goes through the core's dispatch over the loaded modules, not straight to the hook, so it
   // also proves that the handler's true comes back.
   bool handled = ForEachModuleEntry(&OVMODULE::pfProcessAgentCustomMessage,
                                     [&message](const OVMODULE &, auto process) { return process(&message, 0); });
   EXPECT_TRUE(handled);
   EXPECT_EQ(collector().linesWith("agent says hello", 1).size(), 1u);
}
} // namespace
