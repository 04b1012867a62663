// ZIP archives as unzip, zipinfo and Python's zipfile read them: entries
// in the order written with their content and names, each entry's SHA-256
// digest as sha256sum gives it, and the failures: a path that exists, calls
// out of order, and a file that cannot grow (a file size limit standing in
// for a full disk).
#include "ovtext.h"
#include "ovzip.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
// Runs a shell command and returns its standard output. A nonzero status from pclose is appended,
// so a comparison with the expected text also fails when the command fails. The number is the raw
// wait status: exit code 1 shows as "(exit 256)".
std::string Output(const std::string &command)
{
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return "(no pipe)";
   std::string text;
   char buffer[4096];
   size_t n;
   while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      text.append(buffer, n);
   int status = pclose(pipe);
   return (status == 0) ? text : text + "(exit " + std::to_string(status) + ")";
}

std::string Hex(const uint8_t *bytes, size_t size)
{
   // Room for 64 digits and the terminator, so size may be at most 32, the length of a SHA-256
   // digest.
   char text[65];
   return BinToStrExAL(bytes, size, text, 0);
}

class ZipArchiveWriterTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      // The process id keeps test processes running at the same time apart. Leftovers are removed
      // first because open refuses a path that exists.
      folder = testing::TempDir() + "zip-" + std::to_string(getpid());
      ASSERT_EQ(system(("rm -rf " + folder + " && mkdir -p " + folder).c_str()), 0);
      path = folder + "/export.zip";
   }
   void TearDown() override { system(("rm -rf " + folder).c_str()); }

   // Widens byte by byte, which is right only while the path is plain ASCII.
   std::wstring widePath() const { return std::wstring(path.begin(), path.end()); }

   std::string folder;
   std::string path;
};
} // namespace

TEST_F(ZipArchiveWriterTest, ReadersFindTheEntriesInOrderWithTheirContentAndDigests)
{
   std::string lines = "a,b\n\"x,y\",\"say \"\"hi\"\"\"\n";
   std::string large;
   for (int i = 0; i < 200000; i++)
      large += std::to_string(i * 7919 % 100003) + ",caf\xc3\xa9\n";
   ZipArchiveWriter zip;
   ASSERT_TRUE(zip.open(widePath().c_str()));
   ASSERT_TRUE(zip.beginEntry("metrics.csv"));
   ASSERT_TRUE(zip.write(lines.data(), lines.size()));
   ASSERT_TRUE(zip.endEntry());
   ASSERT_TRUE(zip.beginEntry("empty.csv"));
   ASSERT_TRUE(zip.endEntry());
   ASSERT_TRUE(zip.beginEntry("data/\xc3\xa9t\xc3\xa9.csv"));
   // Pieces of 1000 bytes, the last one shorter, can split a line or the two bytes of an accented
   // letter, so entry content has to be taken as plain bytes.
   for (size_t offset = 0; offset < large.size(); offset += 1000)
      ASSERT_TRUE(zip.write(large.data() + offset, std::min<size_t>(1000, large.size() - offset)));
   uint8_t digest[32];
   EXPECT_FALSE(zip.getEntryDigest("data/\xc3\xa9t\xc3\xa9.csv", digest)) << "no digest before the entry ends";
   ASSERT_TRUE(zip.close()) << "close ends the open entry";
   EXPECT_LT(zip.getArchiveSize(), large.size() / 2) << "entries are deflated";

   // With -qq a sound archive prints nothing, and 2>&1 brings error messages into the comparison.
   EXPECT_EQ(Output("unzip -tqq " + path + " 2>&1"), "");
   EXPECT_EQ(Output("zipinfo -1 " + path), "metrics.csv\nempty.csv\ndata/\xc3\xa9t\xc3\xa9.csv\n");
   // Besides checking the owner-only mode, this extracts the files that sha256sum reads below.
   EXPECT_EQ(Output("cd " + folder + " && unzip -qq export.zip && stat -c %a metrics.csv"), "600\n");

   const std::pair<const char *, const std::string *> entries[] = {{"metrics.csv", &lines}, {"data/\xc3\xa9t\xc3\xa9.csv", &large}};
   for (const auto &[name, content] : entries)
   {
      ASSERT_TRUE(zip.getEntryDigest(name, digest)) << name;
      std::string sum = Output("cd " + folder + " && sha256sum '" + name + "'");
      // sha256sum prints 64 hex digits before the file name, hence the cut.
      EXPECT_EQ(sum.substr(0, 64), Hex(digest, 32)) << name;
      std::string python = "python3 -c \"import zipfile,sys; sys.stdout.buffer.write(zipfile.ZipFile('" + path + "').read('" + name + "'))\"";
      EXPECT_EQ(Output(python), *content) << name;
   }
   ASSERT_TRUE(zip.getEntryDigest("empty.csv", digest));
   EXPECT_EQ(Hex(digest, 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
   EXPECT_FALSE(zip.getEntryDigest("missing.csv", digest));
}

TEST_F(ZipArchiveWriterTest, CallsOutOfOrderAndAnExistingPathAreRefused)
{
   ZipArchiveWriter zip;
   EXPECT_FALSE(zip.beginEntry("a")) << "no archive is open";
   ASSERT_TRUE(zip.open(widePath().c_str()));
   ZipArchiveWriter second;
   EXPECT_FALSE(second.open(widePath().c_str())) << "the path exists";
   ASSERT_EQ(symlink(path.c_str(), (folder + "/link.zip").c_str()), 0);
   std::string link = folder + "/link.zip";
   EXPECT_FALSE(second.open(std::wstring(link.begin(), link.end()).c_str())) << "a link is not followed";
   EXPECT_FALSE(zip.write("x", 1)) << "no entry is open";
   // close returns false after the refused calls above, so a caller that checks only close still
   // learns that something failed.
   EXPECT_FALSE(zip.close()) << "a failed call fails the archive";
}

TEST_F(ZipArchiveWriterTest, AFileThatCannotGrowFailsTheArchive)
{
   // By default SIGXFSZ ends the process; ignored, it leaves the write past the limit to fail with
   // an error.
   signal(SIGXFSZ, SIG_IGN);
   struct rlimit saved;
   ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
   struct rlimit small = saved;
   // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
   // again.
   small.rlim_cur = 64 * 1024;
   ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
   std::string noise;
   uint32_t state = 12345;
   // The high bytes of a generator with a fixed seed hardly compress, so the million bytes stay
   // far above the 64 KB limit even when deflated.
   for (int i = 0; i < 1000000; i++)
   {
      state = state * 1103515245 + 12345;
      noise += static_cast<char>(state >> 24);
   }
   ZipArchiveWriter zip;
   // Results are kept and checked only after the old limit is back: a failed ASSERT returns at
   // once and would leave the small limit on the whole test process.
   bool opened = zip.open(widePath().c_str());
   bool written = opened && zip.beginEntry("data.csv") && zip.write(noise.data(), noise.size()) && zip.endEntry();
   bool closed = opened && zip.close();
   setrlimit(RLIMIT_FSIZE, &saved);
   ASSERT_TRUE(opened);
   EXPECT_FALSE(written && closed) << "a write past the limit is reported";
   EXPECT_FALSE(closed);
}
