// The agent package store: rows listed with and without filters, looked up
// by id, name and file, the names that are refused as package files, and a
// package received from a client.
// Runs on SQLite and on the PostgreSQL test server.
#include "core-db-environment.h"
#include "package-test-store.h"

#include <ovcore-comm-packages.h>
#include <ovcore-comm-server-download.h>

#include <ovdirs.h>
#include <ovrcc.h>
#include <ovstreamcomp.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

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

// A package a client uploads: its row made from the upload's record, its
// file written from plain and compressed chunks, and the completion told of
// the outcome; a failed upload leaves no file.
TEST_F(PackageStoreTest, AnUploadedPackageIsWrittenRecordedAndReportedOnClose)
{
   std::filesystem::create_directories(m_folder + "/packages");
   String path;
   ASSERT_TRUE(GetPackageFilePath(L"tool-2.0.deb", &path));
   struct Outcome
   {
      std::wstring name;
      uint32_t id = 0;
      bool success = false;
      int calls = 0;
   } outcome;
   auto completion = [&outcome](const wchar_t *name, uint32_t id, bool success) {
      outcome = {name, id, success, outcome.calls + 1};
   };

   ServerDownloadFileInfo upload(path, completion);
   upload.setId(42);
   ASSERT_TRUE(upload.open());
   std::wstring command(4100, L'x');
   ASSERT_TRUE(upload.insertPackageRecord(L"a tool", L"tool", L"2.0", L"deb", L"linux-*", L"tool-2.0.deb", command.c_str()));
   const std::string plain = "first part;";
   ASSERT_TRUE(upload.write(reinterpret_cast<const uint8_t *>(plain.data()), plain.size(), false));
   std::unique_ptr<StreamCompressor> compressor(StreamCompressor::create(OVCP_COMPRESSION_DEFLATE, true, STREAM_COMPRESSION_MAX_BLOCK));
   const std::string packed = "second part, sent compressed";
   std::vector<uint8_t> chunk(STREAM_CHUNK_HEADER_SIZE + compressor->compressBufferSize(packed.size()));
   size_t chunkSize = CompressStreamChunk(compressor.get(), OVCP_COMPRESSION_DEFLATE, reinterpret_cast<const uint8_t *>(packed.data()),
                                          packed.size(), chunk.data(), chunk.size());
   ASSERT_TRUE(upload.write(chunk.data(), chunkSize, true));
   upload.close(true, true, false);

   EXPECT_EQ(outcome.calls, 1);
   EXPECT_EQ(outcome.name, std::wstring(path.cstr()));
   EXPECT_EQ(outcome.id, 42u);
   EXPECT_TRUE(outcome.success);
   std::ifstream written(m_folder + "/packages/tool-2.0.deb");
   EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), plain + packed);
   PackageDetails details;
   ASSERT_EQ(GetPackageDetails(42, &details), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(details.name, L"tool");
   EXPECT_EQ(details.command.length(), 4000u);

   ServerDownloadFileInfo failed(path, completion);
   failed.setId(43);
   ASSERT_TRUE(failed.open());
   ASSERT_TRUE(failed.write(reinterpret_cast<const uint8_t *>(plain.data()), plain.size(), false));
   failed.close(false, true, false);
   EXPECT_EQ(outcome.calls, 2);
   EXPECT_FALSE(outcome.success);
   EXPECT_FALSE(std::filesystem::exists(m_folder + "/packages/tool-2.0.deb"));

   // The sender finished, but the last bytes never reached the disk.
   ServerDownloadFileInfo full(L"/dev/full", completion);
   ASSERT_TRUE(full.open());
   ASSERT_TRUE(full.write(reinterpret_cast<const uint8_t *>(plain.data()), plain.size(), false));
   EXPECT_FALSE(full.close(true, false, false));
   EXPECT_EQ(outcome.calls, 3);
   EXPECT_FALSE(outcome.success);
}
