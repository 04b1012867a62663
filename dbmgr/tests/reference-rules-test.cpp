// The reference rule table against the real schema: every rule's query runs,
// finds one seeded row naming object, DCI or chain 500 that does not exist,
// and deletes, resets or only reports it as the rule says; rows naming a
// built-in object or outside a rule's condition are left alone.
#include "seed-rows.h"
#include "tool-runner.h"
#include <checker.h>
#include <ovunicode-string.h>
#include <ovunicode.h>

namespace
{
const uint32_t MISSING = 500;

class ReferenceRulesTest : public testing::TestWithParam<Engine>
{
 protected:
   FreshDatabase m_db{GetParam()};

   void SetUp() override
   {
      m_db.initRealSchema();
      g_dbHandle = m_db.connect();
      ASSERT_NE(g_dbHandle, nullptr);
      g_dbSyntax = (GetParam() == Engine::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
      g_dbCheckErrors = g_dbCheckFixes = 0;
      SetDBMgrForcedConfirmationMode(true);
   }
   void TearDown() override
   {
      SetDBMgrForcedConfirmationMode(false);
      FreeDciCaches();
      DBDisconnect(g_dbHandle);
      g_dbHandle = nullptr;
      g_dbSyntax = DB_SYNTAX_UNKNOWN;
   }
   bool postgres() const { return GetParam() == Engine::PostgreSQL; }
   static std::string narrow(const wchar_t *text) { return WideToUTF8(text); }
   std::string count(const ReferenceRule &r, const std::string &extra = "") const
   {
      return m_db.queryValue("SELECT count(*) FROM " + narrow(r.table) + " WHERE " + narrow(r.column) + "=" + std::to_string(MISSING) +
                             extra);
   }
   // Other reference columns of the same table name a built-in object, which
   // no rule reports, or row 1 of their table, made to exist.
   void seed(const ReferenceRule &r)
   {
      std::map<std::string, std::string> values;
      size_t ruleCount;
      const ReferenceRule *rules = GetReferenceRules(&ruleCount);
      for (size_t i = 0; i < ruleCount; i++)
      {
         const ReferenceRule &other = rules[i];
         if (wcscmp(other.table, r.table) || !wcscmp(other.column, r.column) || other.referencedTable[0] == L'(')
            continue;
         // Another table's row 1 is made to exist, so that its rule finds nothing missing first.
         if (wcscmp(other.referencedTable, L"object_properties"))
            InsertSeedRow(g_dbHandle, postgres(), narrow(other.referencedTable), {{narrow(other.referencedColumn), "1"}});
         values[narrow(other.column)] = "1";
      }
      values[narrow(r.column)] = std::to_string(MISSING);
      if (r.condition != nullptr)
         values["scope_type"] = "'2'";
      ASSERT_TRUE(InsertSeedRow(g_dbHandle, postgres(), narrow(r.table), values)) << narrow(r.table);
   }
   std::string runGroup(char group)
   {
      RecordFailedQueryBaseline();
      testing::internal::CaptureStdout();
      CheckReferenceGroup(group);
      return testing::internal::GetCapturedStdout();
   }
};

// One rule at a time, so that the filler values of one seeded row cannot
// trip another rule first.
TEST_P(ReferenceRulesTest, EveryRuleFindsAndTreatsItsSeededFault)
{
   size_t ruleCount;
   const ReferenceRule *rules = GetReferenceRules(&ruleCount);
   ASSERT_EQ(ruleCount, 95u);
   for (size_t i = 0; i < ruleCount; i++)
   {
      const ReferenceRule &r = rules[i];
      SCOPED_TRACE(narrow(r.table) + "." + narrow(r.column));
      seed(r);
      std::string output = runGroup(r.group);
      EXPECT_TRUE(CheckGuard()) << output;
      std::string message = " " + narrow(r.rowsDescription) + " refer to non-existing " + narrow(r.referencedDescription) + " [500] (" +
                            narrow(r.table) + "." + narrow(r.column) + ((r.note != nullptr) ? ", " + narrow(r.note) : "") + ")";
      EXPECT_NE(output.find(message + ((r.fix == ReferenceFix::Report) ? "\n" : "")), std::string::npos) << output;
      if (r.fix != ReferenceFix::Report)
         EXPECT_EQ(count(r), "0");
   }
}

TEST_P(ReferenceRulesTest, CountsGroupsAndLeavesRowsOutsideTheRules)
{
   size_t ruleCount;
   const ReferenceRule *rules = GetReferenceRules(&ruleCount);
   const ReferenceRule *poller = nullptr, *memory = nullptr;
   for (size_t i = 0; i < ruleCount; i++)
   {
      if (!wcscmp(rules[i].column, L"poller_node_id"))
         poller = &rules[i];
      if (!wcscmp(rules[i].table, L"ai_memory"))
         memory = &rules[i];
   }
   ASSERT_TRUE(poller != nullptr && memory != nullptr);
   for (int i = 0; i < 10; i++)
      seed(*poller);
   seed(*memory);
   ASSERT_TRUE(InsertSeedRow(g_dbHandle, postgres(), "ai_memory", {{"scope_id", "500"}, {"scope_type", "'1'"}}));
   ASSERT_TRUE(InsertSeedRow(g_dbHandle, postgres(), "acl", {{"object_id", "3"}}));

   std::string output = runGroup('O');
   EXPECT_NE(
       output.find(
           "10 poller node assignments refer to non-existing object [500] (nodes.poller_node_id, polling routing may change). Reset them?"),
       std::string::npos)
       << output;
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM nodes WHERE poller_node_id=500"), "0");
   EXPECT_EQ(output.find("[3] (acl.object_id"), std::string::npos);
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM ai_memory WHERE scope_type='1'"), "1");
   EXPECT_EQ(m_db.queryValue("SELECT count(*) FROM ai_memory WHERE scope_type='2'"), "0");
}

TEST_P(ReferenceRulesTest, MissingTableEndsTheRun)
{
   ASSERT_TRUE(m_db.exec("DROP TABLE object_urls"));
   std::string output = runGroup('O');
   EXPECT_FALSE(CheckGuard());
   EXPECT_NE(output.find("SQL query failed"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(Engines, ReferenceRulesTest, testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
} // namespace
