// Server module loading: a module with database hooks is kept and called, one without is skipped,
// and a missing module fails only when mandatory, silently in quiet mode otherwise.
#include "tool-runner.h"
#include <dbmgr.h>
#include <ovstring.h>

namespace
{
std::wstring Wide(const std::string &text)
{
   return std::wstring(String(text.c_str()).cstr());
}

bool CollectTable(const wchar_t *table, void *context)
{
   static_cast<std::vector<std::wstring> *>(context)->push_back(table);
   return true;
}

bool CollectTag(const wchar_t *module, const wchar_t *tag, void *context)
{
   static_cast<std::vector<std::wstring> *>(context)->push_back(std::wstring(module) + L"=" + tag);
   return true;
}

// The loaded list lives for the whole process, so one test walks the loader's cases in order.
TEST(ServerModulesTest, KeepsModulesWithHooksAndSkipsTheRest)
{
   EXPECT_TRUE(CheckModuleSchemaVersions()) << "no module loaded yet";

   std::string folder = TestModuleFolder();
   std::wstring list = Wide("  " + folder + "/test-hooks  \n\n" + folder + "/test-metadata-only.ovm\n" + folder + "/absent, 0\n");
   testing::internal::CaptureStdout();
   ASSERT_TRUE(LoadServerModules(list.c_str(), false));
   std::string output = testing::internal::GetCapturedStdout();
   EXPECT_NE(output.find("INFO: Server module TESTHOOKS loaded"), std::string::npos) << output;
   EXPECT_NE(output.find("INFO: Server module PLAIN skipped"), std::string::npos) << output;
   EXPECT_NE(output.find("WARNING: Cannot load server module " + folder + "/absent"), std::string::npos) << output;

   EXPECT_TRUE(CheckModuleSchemas());
   EXPECT_FALSE(CheckModuleSchemaVersions());
   EXPECT_TRUE(UpgradeModuleSchemas());
   std::vector<std::wstring> tables, tags;
   EXPECT_TRUE(EnumerateModuleTables(CollectTable, &tables));
   EXPECT_EQ(tables, (std::vector<std::wstring>{L"test_hooks_data", L"test_hooks_log"}));
   EXPECT_TRUE(EnumerateModuleSchemaVersionTags(CollectTag, &tags));
   EXPECT_EQ(tags, std::vector<std::wstring>{L"TESTHOOKS=TestHooksSchemaVersion"}) << "the skipped module's tag must not appear";

   testing::internal::CaptureStdout();
   EXPECT_TRUE(LoadServerModules(Wide(folder + "/absent,no").c_str(), true));
   EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "an optional module fails silently in quiet mode";
   testing::internal::CaptureStdout();
   EXPECT_FALSE(LoadServerModules(Wide(folder + "/absent").c_str(), true));
   EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: Cannot load server module"), std::string::npos);
}
} // namespace
