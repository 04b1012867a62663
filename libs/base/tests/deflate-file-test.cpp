// File compression: the gzip file inflates to the original, beside it or under the name given,
// and an input or output that fails leaves no output behind.
#include <gtest/gtest.h>
#include <ovdeflate.h>
#include <ovstring.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <zlib.h>

namespace
{
// Each test gets a new folder, and TearDown removes it with everything inside, so inputs and
// outputs need no cleanup of their own, even when a check fails halfway.
class DeflateFileTest : public testing::Test
{
 protected:
   std::string m_folder;

   void SetUp() override
   {
      char folder[] = "/tmp/deflate-test.XXXXXX";
      m_folder = mkdtemp(folder);
   }
   void TearDown() override { std::filesystem::remove_all(m_folder); }

   std::string path(const std::string &name) const { return m_folder + "/" + name; }

   // Returns a marker text if the file cannot be opened, so a missing output is not mistaken for
   // the correct result of an empty input.
   static std::string Inflate(const std::string &file)
   {
      gzFile in = gzopen(file.c_str(), "rb");
      if (in == nullptr)
         return "<cannot open>";
      std::string text;
      char buffer[4096];
      int n;
      while ((n = gzread(in, buffer, sizeof(buffer))) > 0)
         text.append(buffer, static_cast<size_t>(n));
      gzclose(in);
      return text;
   }
};

TEST_F(DeflateFileTest, CompressedFileInflatesToTheOriginalBesideIt)
{
   // Covers an empty input, a single byte, a round 64 KiB and a longer size that is no multiple of
   // it. The passes share their file names, so a later output also has to replace the earlier one.
   for (size_t size : {size_t(0), size_t(1), size_t(65536), size_t(300001)})
   {
      std::string content;
      // The bytes repeat every 251 positions, starting 0, 138, 25. As 251 does not divide a power
      // of two, a lost or doubled block shifts the pattern and shows in the comparison.
      for (size_t i = 0; i < size; i++)
         content.push_back(static_cast<char>((i * 7919) % 251));
      // The unnamed stream closes at the end of this statement, so the data is in the file before
      // DeflateFile reads it.
      std::ofstream(path("data.bin"), std::ios::binary) << content;

      ASSERT_TRUE(DeflateFile(String(path("data.bin").c_str()).cstr())) << size;
      EXPECT_EQ(Inflate(path("data.bin.gz")), content) << size;
      EXPECT_EQ(access(path("data.bin").c_str(), F_OK), 0) << "the input stays";
   }
}

TEST_F(DeflateFileTest, NamedOutputIsUsed)
{
   std::ofstream(path("in.txt")) << "text";
   ASSERT_TRUE(DeflateFile(String(path("in.txt").c_str()).cstr(), String(path("out.gz").c_str()).cstr()));
   EXPECT_EQ(Inflate(path("out.gz")), "text");
   // Naming an output replaces the default one; no second file may appear beside the input.
   EXPECT_NE(access(path("in.txt.gz").c_str(), F_OK), 0);
}

TEST_F(DeflateFileTest, FailuresLeaveNoOutput)
{
   EXPECT_FALSE(DeflateFile(String(path("missing").c_str()).cstr()));
   EXPECT_NE(access(path("missing.gz").c_str(), F_OK), 0);

   std::ofstream(path("in.txt")) << "text";
   // Here the input is fine and the output cannot be created, since its folder does not exist.
   EXPECT_FALSE(DeflateFile(String(path("in.txt").c_str()).cstr(), String(path("no/such/folder.gz").c_str()).cstr()));

   // A folder as input opens but cannot be read.
   EXPECT_FALSE(DeflateFile(String(m_folder.c_str()).cstr(), String(path("folder.gz").c_str()).cstr()));
   EXPECT_NE(access(path("folder.gz").c_str(), F_OK), 0);
}
} // namespace
