// The start-up's own files: the data directory tree.
#include "server-internal.h"

#include <gtest/gtest.h>
#include <ovunicode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// Runs PrepareDataDirectory on paths below a new temporary folder, which TearDown removes with all
// its contents. One test checks the created tree and its permissions, the other that a plain file
// where a directory belongs makes the call fail.
class StartupFiles : public testing::Test
{
 protected:
   std::string m_root;

   void SetUp() override
   {
      char folder[] = "/tmp/ovcore-startup.XXXXXX";
      // mkdtemp fills in the X characters of the array and returns its address.
      m_root = mkdtemp(folder);
   }
   void TearDown() override { std::filesystem::remove_all(m_root); }

   static String Wide(const std::string &path) { return String(path.c_str()); }

   // Keeps the permission and special bits but not the file type, so a directory can be compared
   // with 0700 directly. A missing path gives -1, which equals no mode.
   static int Mode(const std::string &path)
   {
      struct stat st;
      return (stat(path.c_str(), &st) == 0) ? static_cast<int>(st.st_mode & 07777) : -1;
   }
};

TEST_F(StartupFiles, DataDirectoryTreeIsCreatedForTheOwnerOnly)
{
   // None of the three levels exists yet, so the parents have to be created too.
   std::string dataDirectory = m_root + "/var/lib/orvane";
   ASSERT_TRUE(PrepareDataDirectory(Wide(dataDirectory).cstr()));

   for (const char *path : {"/var", "/var/lib", "/var/lib/orvane"})
      EXPECT_EQ(Mode(m_root + path), 0700) << path;
   for (const char *name : {"packages", "backgrounds", "housekeeper", "images", "files", "crl", "mibs", "cert"})
      EXPECT_EQ(Mode(dataDirectory + "/" + name), 0700) << name;

   EXPECT_TRUE(PrepareDataDirectory(Wide(dataDirectory).cstr())) << "an existing tree must be accepted";
}

TEST_F(StartupFiles, FileInPlaceOfADirectoryStopsTheStartup)
{
   std::string fileAsDataDirectory = m_root + "/data-file";
   std::ofstream(fileAsDataDirectory) << "x";
   EXPECT_FALSE(PrepareDataDirectory(Wide(fileAsDataDirectory).cstr()));

   std::string dataDirectory = m_root + "/data";
   mkdir(dataDirectory.c_str(), 0700);
   // Here the data directory itself is fine, and one of its subfolders is blocked by a file.
   std::ofstream(dataDirectory + "/images") << "x";
   EXPECT_FALSE(PrepareDataDirectory(Wide(dataDirectory).cstr()));
}

} // namespace
