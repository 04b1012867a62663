// The "CLUSTER" section: the settings it gives or the errors that stop the start-up, the record ID
// gap of cluster mode, and the fenced flag and lease manager of the cluster status.
#include "ha-config.h"
#include "ha-lease.h"

#include <gtest/gtest.h>
#include <ovconfig.h>
#include <ovdb.h>
#include <ovinetaddr.h>
#include <ovunicode.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// One section and its expected outcome. The database syntax belongs to the case because the same
// section can load on PostgreSQL and be refused on SQLite.
struct ClusterCase
{
   const char *name;
   int dbSyntax;
   std::string section;
   bool loads;
   const char *logged; // part of the error line; null when nothing is refused
   // Null skips the check. Otherwise it runs against the process-wide settings after the load.
   std::function<bool(const HAClusterConfig &)> check;
};

// Loads the case's section through an in-memory file and hands back the result and what was
// written to stderr meanwhile. The settings and the database syntax are process-wide and stay in
// place after the return, so callers can query them.
bool LoadSection(const ClusterCase &c, std::string *log)
{
   // A new object per call, so no key of an earlier case carries over.
   Config file;
   std::string text = "[server]\nLogFile = {stdout}\n" + c.section;
   // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that
   // returns a value.
   EXPECT_TRUE(file.loadConfigFromMemory(text.c_str(), text.size(), L"server", nullptr, false)) << c.name;
   // Must be set before the load, which refuses cluster mode depending on it.
   g_dbSyntax = c.dbSyntax;
   // The capture spans the load alone, so text found in the log belongs to this case. Only one
   // capture can be open at a time.
   testing::internal::CaptureStderr();
   bool loaded = HALoadConfigFrom(file);
   *log = testing::internal::GetCapturedStderr();
   return loaded;
}

std::wstring LocalHostName(bool fqdn)
{
   wchar_t name[256];
   // The result is copied into the string before the local buffer goes away; a failed lookup gives
   // an empty name.
   return GetLocalHostName(name, 256, fqdn) != nullptr ? name : L"";
}

TEST(ClusterConfig, SectionGivesSettingsOrStopsStartUp)
{
   // Ends inside the CLUSTER section, so keys appended to it land there.
   const std::string timing = "[CLUSTER]\nClusterMode = yes\n";
   // The timing cases sit on the edges of the rule. With refresh 5 and validity 15, validity
   // equals 3 * 5 and the margin may reach 15 - 2 * 5 = 5, so 5 loads and 6 is refused; validity
   // 14 falls below 15. With 2147483648 for both, 32-bit arithmetic would wrap 3 * refresh to
   // 2147483648 and 2 * refresh to 0, and the section would pass; it must be refused.
   const ClusterCase cases[] = {
       {"no section: alone with defaults", DB_SYNTAX_SQLITE, "", true, nullptr,
        [](const HAClusterConfig &c)
        {
           // Outside cluster mode the node name stays empty instead of taking the host name. The
           // default timing itself meets the rule: 20 >= 15 and 3 <= 20 - 10.
           return !c.clusterMode && c.channelPort == 4704 && c.leaseRefreshInterval == 5 && c.leaseValidity == 20 && c.fenceMargin == 3 &&
                  c.journalRetentionTime == 86400 && c.enableDataCollectionFeed && c.peerPort == 0 && c.nodeName[0] == 0;
        }},
       {"cluster mode off is fine on SQLite", DB_SYNTAX_SQLITE, "[CLUSTER]\nClusterMode = no\nJournalRetentionTime = 600\n", true, nullptr,
        [](const HAClusterConfig &c) { return !c.clusterMode && c.journalRetentionTime == 600; }},
       {"cluster mode on SQLite", DB_SYNTAX_SQLITE, timing, false, "Cluster mode is not supported with SQLite database", nullptr},
       {"defaults in cluster mode", DB_SYNTAX_PGSQL, timing, true, nullptr,
        [](const HAClusterConfig &c)
        {
           // The wide string on the left makes == compare text, not pointers. The peer port is not
           // set, so the default channel port stands in for it.
           return c.clusterMode && LocalHostName(false) == c.nodeName && LocalHostName(true) == c.nodeAddress &&
                  c.effectivePeerPort() == 4704;
        }},
       {"all keys", DB_SYNTAX_PGSQL,
        timing + "NodeName = alpha\nNodeAddress = alpha.example.org\nPeerAddress = beta.example.org\nPeerPort = 5000\n"
                 "ChannelPort = 4800\nLeaseRefreshInterval = 2\nLeaseValidity = 10\nFenceMargin = 4\nJournalRetentionTime = 3600\n"
                 "EnableDataCollectionFeed = no\nOnPromoteCommand = /usr/bin/promote\nOnDemoteCommand = /usr/bin/demote\n",
        true, nullptr,
        [](const HAClusterConfig &c)
        {
           // Each value differs from its default, so a key that was ignored would show. The timing
           // is valid too: 10 >= 3 * 2 and 4 <= 10 - 2 * 2.
           return !wcscmp(c.nodeName, L"alpha") && !wcscmp(c.nodeAddress, L"alpha.example.org") &&
                  !wcscmp(c.peerAddress, L"beta.example.org") && c.effectivePeerPort() == 5000 && c.channelPort == 4800 &&
                  c.leaseRefreshInterval == 2 && c.leaseValidity == 10 && c.fenceMargin == 4 && c.journalRetentionTime == 3600 &&
                  !c.enableDataCollectionFeed && !wcscmp(c.onPromoteCommand, L"/usr/bin/promote") &&
                  !wcscmp(c.onDemoteCommand, L"/usr/bin/demote");
        }},
       {"peer port 0 dials the channel port", DB_SYNTAX_PGSQL, timing + "ChannelPort = 4900\nPeerPort = 0\n", true, nullptr,
        [](const HAClusterConfig &c) { return c.effectivePeerPort() == 4900; }},
       {"node name cut to 63 characters", DB_SYNTAX_PGSQL, timing + "NodeName = " + std::string(80, 'n') + "\n", true, nullptr,
        [](const HAClusterConfig &c) { return wcslen(c.nodeName) == 63; }},
       {"tightest timing", DB_SYNTAX_PGSQL, timing + "LeaseRefreshInterval = 5\nLeaseValidity = 15\nFenceMargin = 5\n", true, nullptr,
        [](const HAClusterConfig &c) { return c.leaseValidity == 15 && c.fenceMargin == 5; }},
       {"margin too large", DB_SYNTAX_PGSQL, timing + "LeaseRefreshInterval = 5\nLeaseValidity = 15\nFenceMargin = 6\n", false,
        "Invalid cluster lease timing (refresh 5 s, validity 15 s, fence margin 6 s); required: refresh >= 1, validity >= 3 * refresh, 1 "
        "<= margin <= validity - 2 * refresh",
        nullptr},
       {"margin 0", DB_SYNTAX_PGSQL, timing + "LeaseRefreshInterval = 5\nLeaseValidity = 15\nFenceMargin = 0\n", false,
        "Invalid cluster lease timing (refresh 5 s, validity 15 s, fence margin 0 s)", nullptr},
       {"refresh 0", DB_SYNTAX_PGSQL, timing + "LeaseRefreshInterval = 0\nLeaseValidity = 15\n", false, "Invalid cluster lease timing",
        nullptr},
       {"validity below three refreshes", DB_SYNTAX_PGSQL, timing + "LeaseRefreshInterval = 5\nLeaseValidity = 14\nFenceMargin = 1\n",
        false, "Invalid cluster lease timing", nullptr},
       {"huge values do not wrap", DB_SYNTAX_PGSQL,
        timing + "LeaseRefreshInterval = 2147483648\nLeaseValidity = 2147483648\nFenceMargin = 1\n", false, "Invalid cluster lease timing",
        nullptr},
       {"flag that does not parse", DB_SYNTAX_PGSQL, "[CLUSTER]\nClusterMode = maybe\n", false,
        "Error parsing CLUSTER section of server configuration file", nullptr},
       {"number that does not parse", DB_SYNTAX_PGSQL, timing + "LeaseValidity = long\n", false,
        "Error parsing CLUSTER section of server configuration file", nullptr},
       {"port out of range", DB_SYNTAX_PGSQL, timing + "ChannelPort = 70000\n", false,
        "Error parsing CLUSTER section of server configuration file", nullptr},
   };
   for (const ClusterCase &c : cases)
   {
      std::string log;
      bool loaded = LoadSection(c, &log);
      EXPECT_EQ(loaded, c.loads) << c.name << "\n" << log;
      // The order of the cases matters here: "margin too large" follows a case that left cluster
      // mode on, so the second check shows that a refused load turns it off again.
      if (c.logged != nullptr)
      {
         EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n" << log;
         EXPECT_FALSE(HAIsClusterMode()) << c.name << ": a refused section leaves the server alone";
      }
      // Calling an empty std::function would throw.
      if (c.check)
      {
         EXPECT_TRUE(c.check(HAGetConfig())) << c.name;
      }
      // For a refused section the expected value is false whatever the settings hold; for a loaded
      // one both ways of asking must agree.
      EXPECT_EQ(HAIsClusterMode(), c.loads && HAGetConfig().clusterMode) << c.name;
   }
}

TEST(ClusterConfig, EnabledClusterModeIsLogged)
{
   // No timing keys, so the logged line must show the defaults 5, 20 and 3.
   const ClusterCase c = {"enabled", DB_SYNTAX_PGSQL, "[CLUSTER]\nClusterMode = yes\nNodeName = alpha\n", true, nullptr, nullptr};
   std::string log;
   ASSERT_TRUE(LoadSection(c, &log));
   EXPECT_NE(log.find("Cluster mode enabled (node name alpha, lease refresh 5 s, validity 20 s, fence margin 3 s)"), std::string::npos)
       << log;
   EXPECT_STREQ(HAGetNodeName(), L"alpha");
}

TEST(RecordIdGap, ZeroAloneElseTwiceTheLargestTransaction)
{
   const ClusterCase alone = {"alone", DB_SYNTAX_PGSQL, "", true, nullptr, nullptr};
   std::string log;
   ASSERT_TRUE(LoadSection(alone, &log));
   // PostgreSQL without cluster mode: the gap depends on the mode, not on the database.
   EXPECT_EQ(HAGetRecordIdGap(), 0u);


   // The gap is twice the argument but at least 100: 50 gives exactly 100, 51 gives 102. A
   // negative argument also gets the minimum instead of turning into a huge unsigned number.
   EXPECT_EQ(HARecordIdGapFor(10), 100u);
   EXPECT_EQ(HARecordIdGapFor(50), 100u);
   EXPECT_EQ(HARecordIdGapFor(51), 102u);
   EXPECT_EQ(HARecordIdGapFor(5000), 10000u);
   EXPECT_EQ(HARecordIdGapFor(-1), 100u);
}

// The fenced flag is process-wide and nothing here clears it, so the checks of an unfenced server
// have to come first.
TEST(ClusterStatus, AloneNothingIsFencedOrHeldThenFencedForGood)
{
   // Filled beforehand to prove that the call writes an empty string rather than leaving the
   // buffer alone.
   wchar_t address[64] = L"stale";
   HAGetActiveServerAddress(address, countof(address));
   EXPECT_STREQ(address, L"");
   EXPECT_EQ(HAGetLeaseManager(), nullptr);
   EXPECT_FALSE(HAIsFenced());
   EXPECT_FALSE(HACheckFence());

   // Never started, so it stays in its initial state and needs no way to connect.
   HALeaseManager manager(uuid(), L"", nullptr, HALeaseTiming{1, 3, 1});
   HASetLeaseManager(&manager);
   EXPECT_EQ(HAGetLeaseManager(), &manager);
   wcscpy(address, L"stale");
   HAGetActiveServerAddress(address, countof(address));
   EXPECT_STREQ(address, L"") << "no lease read yet";
   EXPECT_FALSE(HACheckFence());
   HALeaseStatus status;
   manager.getStatus(&status);
   EXPECT_EQ(status.state, HALeaseState::INITIALIZING);

   HASetFenced();
   EXPECT_TRUE(HAIsFenced());
   EXPECT_TRUE(HACheckFence());
   // The manager is a local object, so the global pointer to it must be cleared before the test
   // returns.
   HASetLeaseManager(nullptr);
   EXPECT_TRUE(HACheckFence()) << "the fenced flag outlives the lease manager";
}
} // namespace
