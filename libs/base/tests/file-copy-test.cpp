// Copies of files and directory trees in a folder of the test's own.
#include <gtest/gtest.h>
#include <ovfilecopy.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// A file that cannot be opened yields an empty string here, so comparing with a non-empty text
// also proves that the file exists.
std::string Content(const fs::path &path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream content;
   content << in.rdbuf();
   return content.str();
}

class FileCopy : public testing::Test
{
 protected:
   fs::path m_folder;

   void SetUp() override
   {
      // The process id keeps test programs running at the same time apart. Tests within one
      // process get the same name, so TearDown() has to clear the folder before the next one
      // starts.
      m_folder = fs::path(testing::TempDir()) / ("file-copy-" + std::to_string(getpid()));
      fs::create_directories(m_folder / "tree" / "inner");
      // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
      // file before a copy reads it.
      std::ofstream(m_folder / "tree" / "top.txt") << "top";
      std::ofstream(m_folder / "tree" / "inner" / "deep.txt") << "deep";
   }

   void TearDown() override { fs::remove_all(m_folder); }

   // Copies between names inside the folder.
   bool copy(const char *source, const char *destination) const
   {
      return CopyFileOrDirectory((m_folder / source).c_str(), (m_folder / destination).c_str());
   }
};
} // namespace

TEST_F(FileCopy, FileReplacesAnExistingOne)
{
   // The old text is longer than the new one on purpose: overwriting without truncation would
   // leave "toper and longer".
   std::ofstream(m_folder / "old.txt") << "older and longer";
   EXPECT_TRUE(copy("tree/top.txt", "old.txt"));
   EXPECT_EQ(Content(m_folder / "old.txt"), "top");
   // With an existing directory as destination, the file lands inside it under its own name.
   EXPECT_TRUE(copy("tree/top.txt", "tree/inner"));
   EXPECT_EQ(Content(m_folder / "tree" / "inner" / "top.txt"), "top");
}

TEST_F(FileCopy, DirectoryIsCopiedWithEverythingBelowIt)
{
   EXPECT_TRUE(copy("tree", "copy"));
   EXPECT_EQ(Content(m_folder / "copy" / "top.txt"), "top");
   EXPECT_EQ(Content(m_folder / "copy" / "inner" / "deep.txt"), "deep");
   EXPECT_TRUE(fs::exists(m_folder / "tree" / "inner" / "deep.txt"));
}

TEST_F(FileCopy, MissingSourceOrUnwritableDestinationFails)
{
   EXPECT_FALSE(copy("none", "copy"));
   EXPECT_FALSE(fs::exists(m_folder / "copy"));
   // Missing parent folders of a destination are not created, and the next line shows that a file
   // cannot be copied onto itself.
   EXPECT_FALSE(copy("tree/top.txt", "none/inside/top.txt"));
   EXPECT_FALSE(copy("tree/top.txt", "tree/top.txt"));
}
