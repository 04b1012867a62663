// The database manager's core table list, which export, clearing and import
// walk, against the tables the generated creation scripts make. A name the
// scripts do not make must stand in the list of docs/status.md that says so,
// and a name of that list must still be missing, so the list shrinks when
// a creation script makes one of its tables. The storage-class tables are made only
// by the conversion to TimescaleDB.
#include <gtest/gtest.h>
#include <transfer.h>
#include <ovunicode-string.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace
{
std::string ReadFile(const std::string &path)
{
   std::ifstream in(path, std::ios::binary);
   std::ostringstream text;
   text << in.rdbuf();
   return text.str();
}

std::set<std::string> CreatedTables(const char *type)
{
   std::string script = ReadFile(std::string(ORVANE_SCHEMA_OUTPUT_DIR) + "/dbinit_" + type + ".sql");
   std::set<std::string> tables;
   std::regex create(R"(CREATE TABLE (\w+))");
   for (auto match = std::sregex_iterator(script.begin(), script.end(), create); match != std::sregex_iterator(); ++match)
      tables.insert((*match)[1]);
   return tables;
}

// The names in backquotes of the status sentence that lists the tables no creation script makes.
std::set<std::string> TablesListedAsMissing()
{
   const std::string marker = "tables of the core list that no creation script makes:";
   std::string status = ReadFile(ORVANE_STATUS_DOC);
   size_t start = status.find(marker);
   if (start == std::string::npos)
      return {};
   size_t end = status.find('.', start);
   std::string bullet = status.substr(start, (end == std::string::npos) ? std::string::npos : end - start);
   std::set<std::string> names;
   std::regex quoted("`(\\w+)`");
   for (auto match = std::sregex_iterator(bullet.begin(), bullet.end(), quoted); match != std::sregex_iterator(); ++match)
      names.insert((*match)[1]);
   return names;
}

bool IsStorageClassTable(const std::string &name)
{
   return std::regex_match(name, std::regex("[it]data_sc_\\w+"));
}

TEST(CoreTableList, EveryNameIsCreatedOrListedAsMissing)
{
   std::set<std::string> missing = TablesListedAsMissing();
   ASSERT_FALSE(missing.empty()) << "docs/status.md lists no missing core tables";
   for (const char *type : {"sqlite", "pgsql"})
   {
      std::set<std::string> created = CreatedTables(type);
      std::set<std::string> inList;
      for (size_t i = 0; i < g_coreTableCount; i++)
      {
         std::string name = WideToUTF8(g_coreTables[i]);
         inList.insert(name);
         if (IsStorageClassTable(name))
            EXPECT_EQ(created.count(name), 0u) << name << " is made by the conversion to TimescaleDB, not by dbinit_" << type;
         else if (created.count(name) == 0)
            EXPECT_EQ(missing.count(name), 1u) << name << " is in the core list but dbinit_" << type
                                               << " does not create it and docs/status.md does not list it as missing";
         else
            EXPECT_EQ(missing.count(name), 0u) << name << " is created now: take it out of the missing list in docs/status.md";
      }
      for (const std::string &name : missing)
         EXPECT_EQ(inList.count(name), 1u) << name << " is listed as missing but is not in the core list";
   }
}

TEST(CoreTableList, HoldsEachNameOnce)
{
   std::set<std::string> names;
   for (size_t i = 0; i < g_coreTableCount; i++)
      EXPECT_TRUE(names.insert(WideToUTF8(g_coreTables[i])).second) << WideToUTF8(g_coreTables[i]);
   EXPECT_EQ(g_coreTableCount, 224u);
}
} // namespace
