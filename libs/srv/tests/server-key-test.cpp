// The server key file: made for the owner only, reused, replaced whole when
// broken, and never written by those who must not write it.
#include <ovsrv-server-key.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
class ServerKey : public testing::Test
{
 protected:
   std::string m_root;

   void SetUp() override
   {
      char folder[] = "/tmp/ovsrv-server-key.XXXXXX";
      m_root = mkdtemp(folder);
   }
   void TearDown() override { std::filesystem::remove_all(m_root); }

   String keyFile() const { return ServerKeyFilePath(String(m_root.c_str())); }

   static int Mode(const std::string &path)
   {
      struct stat st;
      return (stat(path.c_str(), &st) == 0) ? static_cast<int>(st.st_mode & 07777) : -1;
   }
};

TEST_F(ServerKey, IsWrittenForTheOwnerOnlyAndReused)
{
   bool saved = false;
   EVP_PKEY *created = LoadOrCreateServerKey(keyFile(), 2048, ServerKeySaving::Keep, &saved);
   ASSERT_NE(created, nullptr);
   EXPECT_TRUE(saved);
   EXPECT_EQ(EVP_PKEY_get_bits(created), 2048);
   EXPECT_EQ(Mode(m_root + "/server_key"), 0600);

   EVP_PKEY *reused = LoadOrCreateServerKey(keyFile(), 4096, ServerKeySaving::Keep, &saved);
   ASSERT_NE(reused, nullptr);
   EXPECT_EQ(EVP_PKEY_eq(created, reused), 1);
   EVP_PKEY_free(created);
   EVP_PKEY_free(reused);
}

TEST_F(ServerKey, UnreadableFileIsReplacedWhole)
{
   std::string path = m_root + "/server_key";
   std::ofstream(path) << "not a key";
   chmod(path.c_str(), 0644);

   bool saved = false;
   EVP_PKEY *key = LoadOrCreateServerKey(keyFile(), 2048, ServerKeySaving::Keep, &saved);
   ASSERT_NE(key, nullptr);
   EXPECT_TRUE(saved);
   EXPECT_EQ(Mode(path), 0600);
   EVP_PKEY *reloaded = LoadOrCreateServerKey(keyFile(), 2048, ServerKeySaving::Keep, &saved);
   EXPECT_EQ(EVP_PKEY_eq(key, reloaded), 1);
   EVP_PKEY_free(key);
   EVP_PKEY_free(reloaded);
}

TEST_F(ServerKey, KeyThatCannotBeSavedIsStillUsed)
{
   String path = ServerKeyFilePath(String((m_root + "/missing").c_str()));
   bool saved = true;
   EVP_PKEY *key = LoadOrCreateServerKey(path, 2048, ServerKeySaving::Keep, &saved);
   EXPECT_NE(key, nullptr);
   EXPECT_FALSE(saved);
   EVP_PKEY_free(key);
}

TEST_F(ServerKey, DiscardedKeyLeavesABrokenFileAsItWas)
{
   std::string path = m_root + "/server_key";
   std::ofstream(path) << "not a key";

   EVP_PKEY *key = LoadOrCreateServerKey(keyFile(), 2048, ServerKeySaving::Discard, nullptr);
   ASSERT_NE(key, nullptr);
   std::ifstream file(path);
   std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   EXPECT_EQ(content, "not a key");
   EVP_PKEY_free(key);
}
} // namespace
