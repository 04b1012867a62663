// The agent package store: rows listed with and without filters, looked up
// by id, name and file, and the names that are refused as package files.
// Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "package-test-store.h"

#include <ovdirs.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
class PackageStoreTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      char folder[] = "/tmp/ov-package-store-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      SetOrvaneDataDirectory(String(m_folder.c_str()));
      ExecuteSQL(L"DELETE FROM agent_pkg");
   }
   void TearDown() override
   {
      SetOrvaneDataDirectory(nullptr);
      std::filesystem::remove_all(m_folder);
   }

   std::string m_folder;
};
} // namespace

TEST_F(PackageStoreTest, PackagesAreListedAndFound)
{
   AddStoredPackage(m_folder, 1, L"deb", L"linux-*", L"1.0", "tool-1.0.deb");
   AddStoredPackage(m_folder, 2, L"agent-installer", L"linux-*", L"9.9.0", "agent-9.9.0.sh");
   AddStoredPackage(m_folder, 3, L"msi", L"windows-x64", L"1.0", "tool-1.0.msi");

   struct Case
   {
      const wchar_t *platform;
      const wchar_t *type;
      int count;
   } cases[] = {{nullptr, nullptr, 3}, {nullptr, L"deb", 1}, {L"linux-*", nullptr, 2}, {L"linux-*", L"msi", 0}};
   for (const Case &c : cases)
   {
      ObjectArray<PackageDetails> *packages = GetAllPackages(c.platform, c.type);
      EXPECT_EQ(packages->size(), c.count) << (c.platform ? "platform" : "") << (c.type ? " type" : "");
      delete packages;
   }

   ObjectArray<PackageDetails> *installers = GetAllPackages(nullptr, L"msi");
   ASSERT_EQ(installers->size(), 1);
   EXPECT_EQ(installers->get(0)->id, 3u);
   EXPECT_STREQ(installers->get(0)->platform, L"windows-x64");
   EXPECT_STREQ(installers->get(0)->packageFile.cstr(), L"tool-1.0.msi");
   EXPECT_STREQ(installers->get(0)->command.cstr(), L"install.sh");
   delete installers;

   EXPECT_TRUE(IsPackageInstalled(L"tool", L"1.0", L"linux-*"));
   EXPECT_FALSE(IsPackageInstalled(L"tool", L"2.0", L"linux-*"));
   EXPECT_TRUE(IsDuplicatePackageFileName(L"tool-1.0.msi"));
   EXPECT_FALSE(IsDuplicatePackageFileName(L"other.msi"));
   EXPECT_TRUE(IsValidPackageId(2));
   EXPECT_FALSE(IsValidPackageId(4));

   PackageDetails untouched;
   untouched.id = 77;
   EXPECT_EQ(GetPackageDetails(99, &untouched), static_cast<uint32_t>(RCC_INVALID_PACKAGE_ID));
   EXPECT_EQ(untouched.id, 77u);
}

TEST_F(PackageStoreTest, OnlyBareNamesInsideTheStoreArePackageFiles)
{
   GetPackageFolder();
   std::filesystem::create_symlink("/etc/passwd", m_folder + "/packages/escape");
   struct Case
   {
      const wchar_t *name;
      bool accepted;
   } cases[] = {{L"tool-1.0.deb", true}, {L"../x", false}, {L"a/b", false},         {L"a\\b", false},  {L"..", false},
                {L"x..y", false},        {L"", false},     {L"/etc/passwd", false}, {L"escape", false}};
   for (const Case &c : cases)
   {
      String path(L"unchanged");
      EXPECT_EQ(GetPackageFilePath(c.name, &path), c.accepted) << c.name;
      if (!c.accepted)
         EXPECT_STREQ(path.cstr(), L"unchanged");
   }
   String path;
   ASSERT_TRUE(GetPackageFilePath(L"tool-1.0.deb", &path));
   EXPECT_EQ(std::filesystem::path(path.cstr()), std::filesystem::weakly_canonical(m_folder + "/packages/tool-1.0.deb"));
   EXPECT_EQ(std::filesystem::status(m_folder + "/packages").permissions(), std::filesystem::perms::owner_all);
}
