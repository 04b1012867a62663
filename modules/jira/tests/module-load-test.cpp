// The built jira.ovm and redmine.ovm as the server loads them, in a
// process of their own: their descriptors and metadata, the Jira link
// registered first and the Redmine link refused without failing its
// module, and the web hook route served with the secret unset.
#include "loaded-module.h"
#include "restapi-server-fixture.h"

#include <ovcore-config-tools-helpdesk.h>

namespace
{
class HelpdeskModulesTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" JIRA_MODULE);
      g_moduleLoadList.add(L"" REDMINE_MODULE);
      ASSERT_TRUE(LoadServerModules());
   }
};

TEST_F(HelpdeskModulesTest, TheFirstLinkServesAndTheHookRefusesWithoutASecret)
{
   EXPECT_EQ(LoadedModuleMetadataName(JIRA_MODULE), "JIRA");
   EXPECT_EQ(LoadedModuleMetadataName(REDMINE_MODULE), "REDMINE");
   std::vector<std::wstring> names;
   for (const OVMODULE &module : g_moduleList)
   {
      names.push_back(module.name);
      EXPECT_NE(module.pfInitialize, nullptr);
   }
   EXPECT_EQ(names, (std::vector<std::wstring>{L"RESTAPI", L"JIRA", L"REDMINE"})) << "the refused link does not fail its module";

   wchar_t url[128];
   ASSERT_EQ(GetHelpdeskIssueUrlFromLink(L"OPS-1", url, 128), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(url, L"https://jira.example.com/browse/OPS-1");

   ApiUser nobody;
   EXPECT_EQ(Request(nobody, "POST", "/jira-webhook", R"({"webhookEvent":"comment_created"})").status, 403);
   EXPECT_EQ(Request(nobody, "POST", "/jira-webhook?secret=", R"({"webhookEvent":"comment_created"})").status, 403);
}
} // namespace
