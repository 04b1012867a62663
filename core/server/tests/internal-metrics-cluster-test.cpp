// Cluster metrics on a node in cluster mode (a process of its own, since the
// mode is process-wide): the seven names answer, any other "Server.HA." name
// does not. Without a lease manager, peer channel or data feed every value
// is 0.
#include "../../kernel/ha-config.h"

#include <ovcore-server-internal-metrics.h>
#include <ovconfig.h>
#include <ovdb.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(InternalClusterMetricsTest, AnswerOnlyTheClusterNames)
{
   Config file;
   std::string text = "[server]\nLogFile = {stdout}\n[CLUSTER]\nClusterMode = yes\nNodeName = alpha\n";
   ASSERT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false));
   g_dbSyntax = DB_SYNTAX_PGSQL;
   testing::internal::CaptureStderr();
   ASSERT_TRUE(HALoadConfigFrom(file));
   testing::internal::GetCapturedStderr();

   struct Case
   {
      const wchar_t *name;
      int code;
      const wchar_t *value;
   };
   const Case cases[] = {
       {L"Server.HA.DataFeed.ValuesApplied", DCE_SUCCESS, L"0"},
       {L"Server.HA.DataFeed.ValuesDiscarded", DCE_SUCCESS, L"0"},
       {L"Server.HA.DataFeed.ValuesDropped", DCE_SUCCESS, L"0"},
       {L"Server.HA.DataFeed.ValuesSent", DCE_SUCCESS, L"0"},
       {L"Server.HA.LeaseTerm", DCE_SUCCESS, L"0"},
       {L"server.ha.peerchannelconnected", DCE_SUCCESS, L"0"},
       {L"Server.HA.PeerWatermarkLag", DCE_SUCCESS, L"0"},
       {L"Server.HA.Role", DCE_NOT_SUPPORTED, L""},
   };
   for (const Case &c : cases)
   {
      wchar_t buffer[256] = L"";
      EXPECT_EQ(GetLocalManagementServerMetric(c.name, buffer, 256), c.code) << c.name;
      EXPECT_EQ(std::wstring(buffer), c.value) << c.name;
   }
}
} // namespace
