// The built mcp.ovm as the server loads it, in a process of its own: its
// descriptor and metadata, and its route answering a ping.
#include "loaded-module.h"
#include "restapi-server-fixture.h"

#include <ovcore-security-system-rights.h>

namespace
{
class McpModuleTest : public RestApiServerTest
{
 protected:
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" MCP_MODULE);
      ASSERT_TRUE(LoadServerModules());
   }
};

TEST_F(McpModuleTest, TheLoadedModuleAnswersOnItsRoute)
{
   EXPECT_EQ(LoadedModuleMetadataName(MCP_MODULE), "MCP");
   const OVMODULE *mcp = LoadedModule(L"MCP");
   ASSERT_NE(mcp, nullptr);
   EXPECT_NE(mcp->pfInitialize, nullptr);
   EXPECT_NE(mcp->pfShutdown, nullptr);

   ApiUser user = NewUser(SYSTEM_ACCESS_AI_ASSISTANT);
   ApiReply reply = Request(user, "POST", "/mcp", R"({"jsonrpc":"2.0","id":9,"method":"ping"})");
   EXPECT_EQ(reply.status, 200);
   EXPECT_EQ(reply.body, R"({"jsonrpc": "2.0", "id": 9, "result": {}})");
}
} // namespace
