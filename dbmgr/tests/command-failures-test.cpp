// Every command that fails, or that the operator declines, ends the program
// with a non-zero exit code, so that a script can tell it from success.
#include "tool-runner.h"

namespace
{
// One row of the table of failures. An empty setupSql means the case runs on the database as it
// is.
struct FailedCommand
{
   const char *name;
   std::string setupSql; // run before, undone by undoSql after
   std::string undoSql;
   std::vector<std::string> args;
   // Text the output must contain, so that a case cannot pass by failing for some other reason.
   std::string says;
};

class FailedCommandTest : public RealSchemaTest
{
};

// All cases run on one database in turn, so each undoSql must restore exactly what its setupSql
// changed.
TEST_P(FailedCommandTest, EndsWithNonZeroExitCode)
{
   // Renaming makes every access to the table fail yet keeps its rows, so the undo brings the
   // settings back.
   const std::string hideConfig = "ALTER TABLE config RENAME TO config_hidden";
   const std::string showConfig = "ALTER TABLE config_hidden RENAME TO config";
   const std::string older = "UPDATE metadata SET var_value='61' WHERE var_name='SchemaVersionMinor'";
   const std::string current = "UPDATE metadata SET var_value='66' WHERE var_name='SchemaVersionMinor'";
   const FailedCommand cases[] = {
       {"get without its table", hideConfig, showConfig, {"get", "%"}, "Error reading configuration variables from database\n"},
       {"set without its table", hideConfig, showConfig, {"set", "Some.Name", "1"}, "ERROR: cannot write configuration variable Some.Name\n"},
       {"check of an older database", older, current, {"check"}, "Database check aborted\n"},
       {"version gate", older, current, {"-f", "reset-monitoring"}, "Your database has format version 70.61"},
       {"reset-monitoring declined", "", "", {"reset-monitoring"}, "Are you sure? (Yes/No) "},
       {"reset-system-account declined", "", "", {"reset-system-account"}, "Are you sure? (Yes/No) "},
       {"unlock declined", "UPDATE config SET var_value='10.0.0.1' WHERE var_name='DBLockStatus'",
        "UPDATE config SET var_value='UNLOCKED' WHERE var_name='DBLockStatus'", {"unlock"}, "Do you wish to force database unlock? (Yes/No) "},
   };
   for (const FailedCommand &c : cases)
   {
      // Adds the name of the case to any failure reported inside this pass of the loop.
      SCOPED_TRACE(c.name);
      if (!c.setupSql.empty())
      {
         exec(c.setupSql);
      }
      // The declined cases pass neither -f nor an answer, and that has to count as a no.
      ToolResult result = run(c.args);
      // EXPECT rather than ASSERT: leaving the loop here would skip the undo and the remaining
      // cases.
      EXPECT_NE(result.exitCode, 0) << result.output;
      EXPECT_TRUE(has(result, c.says)) << result.output;
      if (!c.undoSql.empty())
      {
         exec(c.undoSql);
      }
   }
   // Also shows that the undo steps worked, since both commands need the config table and the
   // right version back.
   EXPECT_EQ(run({"-f", "reset-system-account"}).exitCode, 0) << "the same commands succeed once nothing stops them";
   EXPECT_EQ(run({"get", "%"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, FailedCommandTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
