// File digests: MD5 of a whole file and of its first bytes, SHA-256, and a missing file.
#include <gtest/gtest.h>
#include <ovfilehash.h>
#include <ovtext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
// Lower-cases the digits so that the expected texts need not follow the case BinToStrA() writes.
// The longest digest here, SHA-256, takes 32 * 2 digits and a terminator, 65 of the 128
// characters.
std::string Hex(const uint8_t *hash, size_t size)
{
   char buffer[128];
   std::string text = BinToStrA(hash, size, buffer);
   for (char &c : text)
      c = static_cast<char>(tolower(c));
   return text;
}
}

TEST(FileHash, DigestsOfWholeFileAndPrefix)
{
   // This has to be a writable array, because mkstemp() replaces the X characters in place.
   char path[] = "/tmp/file-hash-test.XXXXXX";
   int fd = mkstemp(path);
   ASSERT_GE(fd, 0);
   ASSERT_EQ(write(fd, "abcdef", 6), 6);
   close(fd);
   std::wstring file(path, path + strlen(path));

   uint8_t md5[MD5_DIGEST_SIZE], sha256[SHA256_DIGEST_SIZE];
   // The last argument limits how many bytes are hashed: 3 of "abcdef" gives the digest of "abc".
   // A limit beyond the end, such as 1000, covers the whole file.
   ASSERT_TRUE(CalculateFileMD5Hash(file.c_str(), md5, 3));
   EXPECT_EQ(Hex(md5, sizeof(md5)), "900150983cd24fb0d6963f7d28e17f72"); // "abc"
   ASSERT_TRUE(CalculateFileMD5Hash(file.c_str(), md5, 1000));
   EXPECT_EQ(Hex(md5, sizeof(md5)), "e80b5017098950fc58aad83c8c14978e"); // "abcdef"
   ASSERT_TRUE(CalculateFileSHA256Hash(file.c_str(), sha256));
   EXPECT_EQ(Hex(sha256, sizeof(sha256)), "bef57ec7f53a6d40beb640a780a639c83bc29ac8a9816f1fc6c5c6dcd93c4721");
   unlink(path);

   EXPECT_FALSE(CalculateFileMD5Hash(file.c_str(), md5));
   EXPECT_FALSE(CalculateFileSHA256Hash(file.c_str(), sha256));
}
