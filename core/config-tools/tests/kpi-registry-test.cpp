// KPI computation methods numbered in kpi_methods (kept for a name and
// version across registrations, the next free number for a new one, texts
// cut to their columns) and providers registered once by name, on a SQLite
// file, then on the PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"

#include <ovcore-config-tools-kpi.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// A provider with fixed answers apart from its name and version. Those two are copied into
// strings, so the provider can outlive the buffers they came from, which it must, since it stays
// registered after its test has ended.
class TestProvider : public ComputationProvider
{
 public:
   TestProvider(const wchar_t *name, const wchar_t *version) : m_name(name), m_version(version) {}
   const wchar_t *getName() override { return m_name.c_str(); }
   const wchar_t *getVersion() override { return m_version.c_str(); }
   const wchar_t *getDisplayName() override { return L"Availability"; }
   // The tier is the number 2 here, while Method() below passes the character '1'. Both end up in
   // the table as a digit: the last test reads this one back as the text "2".
   char getTier() override { return 2; }
   double getCoverageLevel() override { return 0.75; }
   uint32_t getInterval() override { return 3600; }
   void compute(const void *, void *) override {}

 private:
   std::wstring m_name, m_version;
};

// Builds a descriptor in which only the name, version and display name vary, so two calls with the
// same name and version describe the same method.
MethodDescriptor Method(const wchar_t *name, const wchar_t *version, const std::wstring &displayName = L"shown")
{
   return MethodDescriptor{name, version, L"kpi", displayName, '1', 0.5};
}
} // namespace

TEST(KpiRegistry, MethodNumbersAreKeptForANameAndVersionAndNewOnesTakeTheNextNumber)
{
   // Numbers continue from what the table holds, so the expected 1, 2 and 3 need it empty.
   ClearTables({L"kpi_methods"});
   EXPECT_EQ(RegisterComputationMethod(Method(L"uptime", L"1.0")), 1u) << "the first number on an empty table";
   EXPECT_EQ(RegisterComputationMethod(Method(L"uptime", L"1.1")), 2u);
   // 300 characters are more than the display name column takes; the row with id 3 must read back
   // with the first 255.
   EXPECT_EQ(RegisterComputationMethod(Method(L"latency", L"1.0", std::wstring(300, L'd'))), 3u);
   // The capture starts after the three first registrations, so the line for uptime 1.0 can only
   // appear if the repeated call below registers it again. Its absence and the row count of 3 show
   // that the stored row was found and nothing was added.
   LogCapture log;
   EXPECT_EQ(RegisterComputationMethod(Method(L"uptime", L"1.0")), 1u) << "as after a restart";
   EXPECT_FALSE(log.contains(L"Computation method uptime version 1.0 registered"));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM kpi_methods"), L"3");
   EXPECT_EQ(QueryValue(L"SELECT display_name FROM kpi_methods WHERE id=3"), std::wstring(255, L'd'));
   EXPECT_EQ(QueryValue(L"SELECT tier FROM kpi_methods WHERE id=1"), L"1");

   // With the table renamed away the statements fail while its rows are kept. The answer is then
   // 0, which no method can have because numbering starts at 1. The second rename is needed by the
   // tests that follow.
   ExecuteSQL(L"ALTER TABLE kpi_methods RENAME TO kpi_methods_away");
   EXPECT_EQ(RegisterComputationMethod(Method(L"jitter", L"1.0")), 0u);
   EXPECT_TRUE(log.contains(L"Cannot register computation method jitter version 1.0"));
   ExecuteSQL(L"ALTER TABLE kpi_methods_away RENAME TO kpi_methods");
}

TEST(KpiRegistry, ANameOrVersionLongerThanItsColumnKeepsItsNumberAcrossRegistrations)
{
   // The name alone is too long, then the version alone, then both together, so that cutting is
   // checked for each half of the key.
   struct
   {
      std::wstring name, version;
   } cases[] = {
       {std::wstring(100, L'n'), L"1.0"},
       {L"short", std::wstring(40, L'v')},
       {std::wstring(64, L'b'), std::wstring(32, L'b')},
   };
   for (const auto &c : cases)
   {
      ClearTables({L"kpi_methods"});
      uint32_t first = RegisterComputationMethod(Method(c.name.c_str(), c.version.c_str()));
      EXPECT_EQ(first, 1u);
      // The lookup has to use the texts as they were cut for storing. Searching for the full 100
      // characters would miss the stored row, hand out number 2 and leave two rows, and each
      // restart would add another.
      EXPECT_EQ(RegisterComputationMethod(Method(c.name.c_str(), c.version.c_str())), first) << "as after a restart";
      EXPECT_EQ(QueryValue(L"SELECT count(*) FROM kpi_methods"), L"1");
   }
}

TEST(KpiRegistry, AProviderIsRegisteredOnceByNameAndFoundWithItsMethodNumber)
{
   ClearTables({L"kpi_methods"});
   // Provider names are process-wide; the backend keeps this run's apart.
   std::wstring name = (CurrentBackend() == Backend::PostgreSQL) ? L"availability-pg" : L"availability-sqlite";
   // The row is stored beforehand with number 41, so the 41 found at the end can only have been
   // read from the table. A method newly numbered on this table would get 42, and one on an empty
   // table 1.
   ExecuteSQL((L"INSERT INTO kpi_methods (id,method_id,version,engine,display_name,tier,coverage_level,registered_at) "
               L"VALUES (41,'" + name + L"','2.0','kpi','Availability','2',0.75,1)")
                  .c_str());
   LogCapture log;
   ASSERT_TRUE(RegisterComputationProvider(std::make_shared<TestProvider>(name.c_str(), L"2.0")));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM kpi_methods"), L"1") << "the stored method is reused";
   EXPECT_TRUE(log.contains(L"Computation provider " + name + L" version 2.0 registered"));

   // The name alone decides the refusal, so another version does not help. The method is stored
   // before the provider is refused, which is why a row for version 3.0 exists afterwards with
   // this provider's tier.
   EXPECT_FALSE(RegisterComputationProvider(std::make_shared<TestProvider>(name.c_str(), L"3.0")));
   EXPECT_TRUE(log.contains(L"Computation provider " + name + L" is already registered"));
   EXPECT_EQ(QueryValue((L"SELECT tier FROM kpi_methods WHERE method_id='" + name + L"' AND version='3.0'").c_str()), L"2")
       << "the new version's method row stays";

   uint32_t number = 0;
   std::shared_ptr<ComputationProvider> found = FindComputationProvider(name.c_str(), &number);
   ASSERT_NE(found, nullptr);
   // Version 2.0 shows that the refused provider did not replace the first one.
   EXPECT_STREQ(found->getVersion(), L"2.0");
   EXPECT_EQ(number, 41u);
   // Preset to a value no lookup here returns, so a failed search that wrote to its output would
   // be noticed.
   number = 99;
   EXPECT_EQ(FindComputationProvider(L"unknown", &number), nullptr);
   EXPECT_EQ(number, 99u);
}
