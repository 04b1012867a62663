// The loads of the activation against the real tables: each reports a table
// it cannot read as a failure and an empty or seeded one as loaded, and a
// failed load stops the activation of a cluster node, named in the log,
// while a single server's start goes on.
#include "../server-internal.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "refused-writes.h"

#include <ovcore-ai.h>
#include <ovcore-business.h>
#include <ovcore-comm.h>
#include <ovcore-config-tools-netconf-queries.h>
#include <ovcore-config-tools.h>
#include <ovcore-dc-services.h>
#include <ovcore-events.h>
#include <ovcore-objects.h>
#include <ovcore-script-objects-query-store.h>
#include <ovcore-security.h>
#include <ovcore-topology.h>

#include <gtest/gtest.h>

namespace
{
struct ActivationLoad
{
   const wchar_t *table;
   bool (*load)();
   // Stops the threads a load starts, so the next load of it starts afresh.
   void (*stop)();
};

const ActivationLoad LOADS[] = {
    {L"two_factor_auth_methods", Load2FAMethods, nullptr},
    {L"auth_tokens", LoadAuthenticationTokens, nullptr},
    {L"alarm_categories", LoadAlarmCategories, nullptr},
    {L"geo_areas", LoadGeoAreas, nullptr},
    {L"object_categories", LoadObjectCategories, nullptr},
    {L"ssh_keys", LoadSshKeys, nullptr},
    {L"observation_point_hosts", LoadObservationPointHosts, nullptr},
    {L"notification_channels", LoadNotificationChannels, ShutdownNotificationChannels},
    {L"chat_bots", LoadChatBots, ShutdownChatBots},
    {L"event_forwarders", InitEventForwarders, ShutdownEventForwarders},
    {L"mapping_tables", LoadMappingTables, nullptr},
    {L"user_agent_notifications", LoadUserAgentNotifications, nullptr},
    {L"websvc_definitions", LoadWebServiceDefinitions, nullptr},
    {L"netconf_queries", LoadNetconfQueryDefinitions, nullptr},
    {L"am_attributes", LoadAssetManagementSchema, nullptr},
    {L"object_queries", LoadObjectQueries, nullptr},
    {L"address_lists", LoadTopologyExcludedSubnets, nullptr},
    {L"snmp_trap_cfg", LoadTrapMappings, nullptr},
};

bool RunLoad(const ActivationLoad &load)
{
   bool loaded = load.load();
   if (load.stop != nullptr)
      load.stop();
   return loaded;
}

std::string Narrow(const wchar_t *text)
{
   return std::string(text, text + wcslen(text));
}

TEST(ActivationLoads, EachReportsATableItCannotRead)
{
   for (const ActivationLoad &load : LOADS)
   {
      SCOPED_TRACE(Narrow(load.table));
      {
         TableAway away(load.table);
         LogCapture log(0);
         EXPECT_FALSE(RunLoad(load));
      }
      EXPECT_TRUE(RunLoad(load));
   }
}

TEST(ActivationLoads, AFailedLoadStopsOnlyTheActivationOfAClusterNode)
{
   EXPECT_TRUE(CheckActivationLoad(true, L"geo areas"));
   {
      LogCapture log(0);
      EXPECT_TRUE(CheckActivationLoad(false, L"geo areas")) << "a single server starts as it always did";
      EXPECT_TRUE(log.contains(L"Unable to load geo areas from database"));
   }
   LoadClusterMode(true);
   LogCapture log(0);
   EXPECT_TRUE(CheckActivationLoad(true, L"geo areas"));
   EXPECT_FALSE(CheckActivationLoad(false, L"geo areas"));
   EXPECT_EQ(log.count(L"Unable to load geo areas from database"), 1u);
   LoadClusterMode(false);
}
} // namespace
