// The background procedures of the TimescaleDB layout run only against a
// TimescaleDB server: OVDBMGR_TEST_TIMESCALEDB_CONF names the configuration
// file of a database in that layout at the current version, prepared by
// whoever runs the test. Without it the test shows as skipped.
#include "tool-runner.h"
#include <cstdlib>

namespace
{
TEST(TimescaleProcedures, SavedLogTablesAreCopiedBackAndDropped)
{
   const char *config = getenv("OVDBMGR_TEST_TIMESCALEDB_CONF");
   if (config == nullptr || *config == 0)
      GTEST_SKIP() << "no TimescaleDB server given (OVDBMGR_TEST_TIMESCALEDB_CONF)";

   std::string batch = MakeTempFolder() + "/saved-logs.sql";
   WriteTextFile(batch,
                 "DROP TABLE IF EXISTS maintenance_journal_v43_9;"
                 "CREATE TABLE maintenance_journal_v43_9 AS SELECT record_id,object_id,author,last_edited_by,description,"
                 "CAST(1000 AS bigint) AS creation_time,CAST(2000 AS bigint) AS modification_time FROM maintenance_journal WHERE 1=0;"
                 "INSERT INTO maintenance_journal_v43_9 VALUES (77,1,0,0,'saved entry',1000,2000);"
                 "DROP TABLE IF EXISTS certificate_action_log_v43_9;"
                 "CREATE TABLE certificate_action_log_v43_9 AS SELECT record_id,CAST(5 AS bigint) AS timestamp,operation,user_id,node_id,"
                 "node_guid,cert_type,subject,serial FROM certificate_action_log WHERE 1=0;"
                 "DELETE FROM metadata WHERE var_name='PendingOnlineUpgrades';"
                 "INSERT INTO metadata (var_name,var_value) VALUES ('PendingOnlineUpgrades','2B0009');");
   ASSERT_EQ(RunTool({"-q", "-c", config, "batch", batch}).exitCode, 0);
   ToolResult result = RunTool({"-q", "-c", config, "background-upgrade"});
   EXPECT_NE(result.output.find("Background upgrade procedure for version 43.9 completed\n"), std::string::npos) << result.output;
   ToolResult check = RunTool({"-q", "-c", config, "-o", "batch", "-"}, "SELECT description FROM maintenance_journal WHERE record_id=77;");
   EXPECT_NE(check.output.find("saved entry"), std::string::npos) << check.output;
}
} // namespace
