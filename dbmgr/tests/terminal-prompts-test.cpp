// Questions asked on a real terminal: the script path warning, the pause after an error and the
// database type menu, each answered, and each ending when the terminal vanishes.
#include "tool-runner.h"

namespace
{
// Gives each test a new SQLite database and a script named by its full path, which is what makes
// "init" ask its question.
class TerminalPromptsTest : public testing::Test
{
 protected:
   FreshDatabase m_db{Engine::SQLite};
   std::string m_script = TestDataFile("init-sqlite.sql");
};

TEST_F(TerminalPromptsTest, ScriptPathQuestionAnsweredNoAborts)
{
   TerminalSession tool({"-q", "-c", m_db.config(), "init", m_script});
   ASSERT_TRUE(tool.waitFor("Do you really want to continue")) << tool.output();
   EXPECT_TRUE(tool.output().find("Under normal circumstances you should not specify full path") != std::string::npos);
   tool.send("n");
   EXPECT_TRUE(tool.waitFor("Database initialization aborted")) << tool.output();
   // Declining ends the program with exit code 8, the same code the tests below expect when the
   // terminal goes away.
   EXPECT_EQ(tool.finish(), 8);
}

TEST_F(TerminalPromptsTest, ScriptPathQuestionAnsweredYesInitializes)
{
   TerminalSession tool({"-q", "-c", m_db.config(), "init", m_script});
   ASSERT_TRUE(tool.waitFor("Do you really want to continue")) << tool.output();
   tool.send("y");
   EXPECT_TRUE(tool.waitFor("Database initialized successfully")) << tool.output();
   EXPECT_EQ(tool.finish(), 0);
}

TEST_F(TerminalPromptsTest, VanishedTerminalAnswersNo)
{
   // With -P the program also pauses after an error, so this run has two places where it could
   // wait for a key.
   TerminalSession tool({"-q", "-P", "-c", m_db.config(), "init", m_script});
   ASSERT_TRUE(tool.waitFor("Do you really want to continue")) << tool.output();
   tool.hangUp();
   EXPECT_EQ(tool.finish(), 8) << "neither the question nor the pause may wait on a closed terminal";
}

TEST_F(TerminalPromptsTest, PauseWaitsForOneKey)
{
   // The configuration file does not exist, so the command fails and reaches the pause without
   // needing a database.
   TerminalSession tool({"-q", "-P", "-c", "/nonexistent/orvaned.conf", "get", "%"});
   ASSERT_TRUE(tool.waitFor("***** PRESS ANY KEY TO CONTINUE *****")) << tool.output();
   // Sent without a line end: a single key must be enough.
   tool.send("x");
   EXPECT_EQ(tool.finish(), 2);
}

TEST(TerminalMenuTest, PostgreSQLDriverAsksForType)
{
   FreshDatabase db(Engine::PostgreSQL);
   std::string shared = MakeTempFolder();
   // Lays out a shared folder in which "init", called without a script, finds
   // sql/dbinit_pgsql.sql; ORVANE_SHAREDIR points the program to it.
   ASSERT_EQ(
       system(("mkdir -p " + shared + "/sql && cp " + TestDataFile("init-pgsql.sql") + " " + shared + "/sql/dbinit_pgsql.sql").c_str()), 0);
   TerminalSession tool({"-q", "-c", db.config(), "init"}, {{"ORVANE_SHAREDIR", shared}});
   ASSERT_TRUE(tool.waitFor("Enter database type [1..2] or 0 to abort: ")) << tool.output();
   // 3 lies outside 1..2, so the menu must ask again instead of aborting.
   tool.send("3\n");
   // The echoed "3" is part of the awaited text, because the prompt alone is already in the output
   // from the first time and would match at once.
   ASSERT_TRUE(tool.waitFor("3\r\nEnter database type [1..2] or 0 to abort: ")) << tool.output();
   tool.send("1\n");
   EXPECT_TRUE(tool.waitFor("Database initialized successfully")) << tool.output();
   EXPECT_EQ(tool.finish(), 0);
}

TEST(TerminalMenuTest, VanishedTerminalAbortsMenu)
{
   FreshDatabase db(Engine::PostgreSQL);
   // No shared folder is prepared, since this run ends at the menu.
   TerminalSession tool({"-q", "-c", db.config(), "init"});
   ASSERT_TRUE(tool.waitFor("or 0 to abort: ")) << tool.output();
   tool.hangUp();
   EXPECT_EQ(tool.finish(), 8);
}
} // namespace
