// Uploads that stage their bytes (the file store, both of its folders, the
// report definitions and the image library), on sessions without a socket:
// a transfer that cannot start leaves no staging file, a refused second
// transfer under the same request id takes nothing of the first, a staging
// file is owner-only, and a stored file takes the mode the process creates
// files with.
#include "file-chunks.h"
#include "object-request-fixture.h"

#include <ovdirs.h>
#include <ovuuid.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A session whose uploads cannot open their file, as on a failing disk.
class FailingOpenSession : public RecordingClientSession
{
 protected:
   bool openReceivedFile(ServerDownloadFileInfo *) override { return false; }
};

// One upload that stages, by the folder of the data folder it stages in.
struct StagedUpload
{
   const char *what;
   const char *folder;
   uint16_t code;
   std::function<void(OVCPMessage &)> fill;
};

const uuid IMAGE_GUID = uuid::generate();

const std::vector<StagedUpload> &StagedUploads()
{
   static const std::vector<StagedUpload> uploads = {
       {"file store", "files", CMD_UPLOAD_FILE, [](OVCPMessage &msg) { msg.setField(VID_FILE_NAME, L"stored.bin"); }},
       {"MIB folder", "mibs", CMD_UPLOAD_FILE,
        [](OVCPMessage &msg)
        {
           msg.setField(VID_FILE_NAME, L"IF-MIB");
           msg.setField(VID_MIB_FILE, true);
        }},
       {"report definition", "files", CMD_RS_UPLOAD_REPORT_DEFINITION, [](OVCPMessage &msg) { msg.setField(VID_FILE_NAME, L"report.jar"); }},
       {"image library", "images", CMD_CREATE_LIBRARY_IMAGE,
        [](OVCPMessage &msg)
        {
           msg.setField(VID_GUID, IMAGE_GUID);
           msg.setField(VID_NAME, L"picture");
        }},
   };
   return uploads;
}

class StagingFileTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      SetOrvaneDataDirectory(std::wstring(folder.begin(), folder.end()).append(L"/data").c_str());
   }
   void TearDown() override
   {
      SetOrvaneDataDirectory(nullptr);
      ObjectRequestTest::TearDown();
   }

   std::string path(const char *subfolder, const std::string &name = "") const { return folder + "/data/" + subfolder + "/" + name; }

   std::vector<std::string> filesIn(const char *subfolder) const
   {
      std::vector<std::string> names;
      std::error_code error;
      for (auto it = std::filesystem::directory_iterator(path(subfolder), error); !error && (it != std::filesystem::directory_iterator()); ++it)
         names.push_back(it->path().filename().string());
      return names;
   }

   uint32_t start(RecordingClientSession &s, const StagedUpload &upload)
   {
      s.enterState(true, true);
      return result(s, upload.code, upload.fill);
   }
};

TEST_F(StagingFileTest, AnUploadWhoseFileCannotOpenLeavesNoStagingFile)
{
   for (const StagedUpload &upload : StagedUploads())
   {
      FailingOpenSession s;
      EXPECT_EQ(start(s, upload), RCC_IO_ERROR) << upload.what;
      EXPECT_EQ(filesIn(upload.folder), std::vector<std::string>{}) << upload.what;
   }
}

// Request ids are the client's own numbers: a second transfer under one id
// is refused, and the first goes on with a staging file of its own, as does
// another session's under the same id. An abort and a session's end each
// remove their own.
TEST_F(StagingFileTest, ARefusedSecondTransferTakesNothingOfTheFirst)
{
   for (const StagedUpload &upload : StagedUploads())
   {
      RecordingClientSession first;
      auto other = std::make_unique<RecordingClientSession>();
      ASSERT_EQ(start(first, upload), RCC_SUCCESS) << upload.what;
      std::vector<std::string> staged = filesIn(upload.folder);
      ASSERT_EQ(staged.size(), 1u) << upload.what;
      struct stat st;
      ASSERT_EQ(stat(path(upload.folder, staged[0]).c_str(), &st), 0) << upload.what;
      EXPECT_EQ(st.st_mode & 07777, 0600u) << upload.what << ": owner-only while it is written";

      EXPECT_EQ(start(first, upload), RCC_IO_ERROR) << upload.what;
      EXPECT_EQ(filesIn(upload.folder), staged) << upload.what;
      ASSERT_EQ(start(*other, upload), RCC_SUCCESS) << upload.what;
      EXPECT_EQ(filesIn(upload.folder).size(), 2u) << upload.what;

      first.processFileTransferMessage(AbortChunk(3).release());
      EXPECT_EQ(filesIn(upload.folder).size(), 1u) << upload.what;
      other.reset();
      EXPECT_EQ(filesIn(upload.folder), std::vector<std::string>{}) << upload.what;
   }
}

TEST_F(StagingFileTest, AStoredFileHasTheModeTheProcessCreatesFilesWith)
{
   mode_t previousMask = umask(022);
   for (mode_t mask : {022, 027, 002, 077})
   {
      umask(mask);
      for (const StagedUpload &upload : StagedUploads())
      {
         if (upload.code != CMD_UPLOAD_FILE)
            continue;
         RecordingClientSession s;
         ASSERT_EQ(start(s, upload), RCC_SUCCESS) << upload.what;
         s.clearSent();
         s.processFileTransferMessage(FileChunk(3, "bytes", true).release());
         EXPECT_EQ(s.onlyResult(), RCC_SUCCESS) << upload.what;
         std::vector<std::string> stored = filesIn(upload.folder);
         ASSERT_EQ(stored.size(), 1u) << upload.what;
         struct stat st;
         ASSERT_EQ(stat(path(upload.folder, stored[0]).c_str(), &st), 0);
         EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask) << upload.what << " under umask " << std::oct << mask;
         std::filesystem::remove(path(upload.folder, stored[0]));
      }
   }
   umask(previousMask);
}
} // namespace
