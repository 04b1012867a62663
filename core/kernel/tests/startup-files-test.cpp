// The start-up's own files: the data directory tree and the server key.
#include "server-internal.h"

#include <gtest/gtest.h>
#include <ovunicode.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// Runs PrepareDataDirectory and LoadOrCreateServerKey against the real file system and judges them
// by their results and by the permission bits left on disk. Each test gets a fresh folder under
// /tmp from SetUp, and TearDown deletes it with its content, so no key or directory passes from
// one test to the next. Wide turns paths into the wide strings the two functions take, and Mode
// reads the bits back.
class StartupFiles : public testing::Test
{
 protected:
   std::string m_root;

   void SetUp() override
   {
      // mkdtemp writes the chosen name over the X characters, so the template must be a writable
      // array.
      char folder[] = "/tmp/ovcore-startup.XXXXXX";
      m_root = mkdtemp(folder);
   }
   void TearDown() override { std::filesystem::remove_all(m_root); }

   static String Wide(const std::string &path) { return String(path.c_str()); }

   // Gives -1 when the path cannot be examined, so a missing file or directory fails the
   // comparison with the expected mode.
   static int Mode(const std::string &path)
   {
      struct stat st;
      return (stat(path.c_str(), &st) == 0) ? static_cast<int>(st.st_mode & 07777) : -1;
   }
};

TEST_F(StartupFiles, DataDirectoryTreeIsCreatedForTheOwnerOnly)
{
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
   std::ofstream(dataDirectory + "/images") << "x";
   EXPECT_FALSE(PrepareDataDirectory(Wide(dataDirectory).cstr()));
}

TEST_F(StartupFiles, ServerKeyIsWrittenForTheOwnerOnlyAndReused)
{
   bool saved = false;
   EVP_PKEY *created = LoadOrCreateServerKey(Wide(m_root).cstr(), &saved);
   ASSERT_NE(created, nullptr);
   EXPECT_TRUE(saved);
   EXPECT_EQ(EVP_PKEY_get_bits(created), 4096);
   EXPECT_EQ(Mode(m_root + "/server_key"), 0600);

   // The second call must load the stored key: a newly generated one would not compare equal.
   EVP_PKEY *reused = LoadOrCreateServerKey(Wide(m_root).cstr(), &saved);
   ASSERT_NE(reused, nullptr);
   EXPECT_EQ(EVP_PKEY_eq(created, reused), 1);
   EVP_PKEY_free(created);
   EVP_PKEY_free(reused);
}

TEST_F(StartupFiles, UnreadableServerKeyIsReplacedWhole)
{
   std::string keyFile = m_root + "/server_key";
   std::ofstream(keyFile) << "not a key";
   // With 0644 set beforehand, the 0600 check below fails if the old file is merely overwritten,
   // since that keeps its mode.
   chmod(keyFile.c_str(), 0644);

   bool saved = false;
   EVP_PKEY *key = LoadOrCreateServerKey(Wide(m_root).cstr(), &saved);
   ASSERT_NE(key, nullptr);
   EXPECT_TRUE(saved);
   EXPECT_EQ(Mode(keyFile), 0600);
   EVP_PKEY *reloaded = LoadOrCreateServerKey(Wide(m_root).cstr(), &saved);
   EXPECT_EQ(EVP_PKEY_eq(key, reloaded), 1);
   EVP_PKEY_free(key);
   EVP_PKEY_free(reloaded);
}

TEST_F(StartupFiles, KeyThatCannotBeSavedIsStillUsed)
{
   std::string missingFolder = m_root + "/missing";
   // Starts as true so that the check below proves the call cleared it.
   bool saved = true;
   EVP_PKEY *key = LoadOrCreateServerKey(Wide(missingFolder).cstr(), &saved);
   EXPECT_NE(key, nullptr);
   EXPECT_FALSE(saved);
   EVP_PKEY_free(key);
}
} // namespace
