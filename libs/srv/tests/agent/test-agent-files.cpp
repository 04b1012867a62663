// The test agent's file requests: uploads into its file root with append
// offers for partial files, downloads streamed in chunks (compressed when
// asked, from a negative offset the tail) that can be made to abort, stall
// or drop the connection, file sizes and details, owner and permission
// changes, and the upgrade path.
//
// Options (TestAgentConfig::options), each naming the file it applies to:
//   download-abort, download-stall, download-cut: after download-after bytes
//     (default one chunk) the transfer is aborted, stops sending, or the
//     connection is closed;
//   download-empty-lead: a header-only compressed chunk goes first;
//   download-error: the request is refused with the code in download-error-code;
// and for every request of its kind:
//   chunk-size: chunk size of downloads; upload-cut-at: bytes after which an
//   upload's connection is closed; upload-error: agent error code refusing
//   uploads; upload-always-offer-append: every announcement gets an append
//   offer; file-set-miscount: file-set details count one file less;
//   file-info-head: bytes of the file head in file details (64);
//   file-request-error: agent error code of the simple file requests;
//   file-owner, file-group: the owner and group file details report (as a
//     Windows agent's "DOMAIN\user"), instead of the file's own.
#include "test-agent.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-file-transfer.h>
#include <ovfilehash.h>
#include <ovsrv-agent-errors.h>
#include <ovstreamcomp.h>
#include <ovthread.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>

namespace
{
// Carries file contents between server and agent in both directions and answers smaller requests
// about files under the file root. An upload starts with an announcement that registers a
// TestAgentUpload under session and request id; data messages with that id then append to its file
// until the end-of-file mark removes the entry. A download registers a cancel flag, replies, and
// streams from a detached job that removes the flag's entry when done. Both maps are shared by all
// sessions and touched only under s_filesTransferLock. Options from the config steer refusals and
// broken transfers along the way.
struct TestAgentUpload
{
   std::string path;
   std::unique_ptr<StreamCompressor> decompressor;
};

// Transfers of all sessions by session and request id; an announcement
// replaces what a dropped connection left behind.
std::mutex s_filesTransferLock;
// The session pointer is part of the key because two sessions may use the same request id: request
// 5 on two links means two uploads.
std::map<std::pair<TestAgentSession *, uint32_t>, std::shared_ptr<TestAgentUpload>> s_filesUploads;
// The flag is shared with the streaming job, so it stays valid for a sender still reading it after
// the entry is gone or replaced.
std::map<std::pair<TestAgentSession *, uint32_t>, std::shared_ptr<std::atomic<bool>>> s_filesDownloadCancels;

std::string TestAgentFilePath(TestAgentSession &session, const OVCPMessage &request)
{
   char name[1024];
   request.getFieldAsUtf8String(VID_FILE_NAME, name, sizeof(name));
   return session.config().fileRoot + "/" + name;
}

std::wstring TestAgentWidePath(const std::string &path)
{
   return std::wstring(path.begin(), path.end());
}

// Gives -1 when stat fails, so callers can tell a missing file from an empty one, whose size is 0.
off_t TestAgentFileSize(const std::string &path)
{
   struct stat st;
   return (stat(path.c_str(), &st) == 0) ? st.st_size : -1;
}

uint32_t TestAgentOptionCode(TestAgentSession &session, const char *option)
{
   return static_cast<uint32_t>(std::stoul(session.config().option(option, "0")));
}

void TestAgentStartUpload(TestAgentSession &session, uint32_t requestId, const std::string &path, bool append)
{
   // Chunks are later written in append mode, so without truncation old content would stay in
   // front of the new. Doing it before data comes also leaves an empty file when the upload
   // carries no bytes.
   if (!append)
      std::ofstream(path, std::ios::binary | std::ios::trunc);
   auto upload = std::make_shared<TestAgentUpload>();
   upload->path = path;
   std::lock_guard<std::mutex> lock(s_filesTransferLock);
   s_filesUploads[{&session, requestId}] = upload;
}

void TestAgentAnnounceUpload(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t refusal = TestAgentOptionCode(session, "upload-error");
   if (refusal != ERR_SUCCESS)
   {
      session.reply(*request, refusal);
      return;
   }
   std::string path = TestAgentFilePath(session, *request);
   int resumeMode = request->getFieldAsInt16(VID_RESUME_MODE);
   off_t existing = TestAgentFileSize(path);
   // Mode 1 asks whether a partial file can be continued. With 300 bytes on disk the reply offers
   // 300 and their MD5, and no upload is registered yet; the server has to announce again, with
   // mode 2 to append, or with neither 1 nor 2 to start over. A missing or empty file goes
   // straight to a new upload.
   bool offer = (resumeMode == 1) && (existing > 0);
   if (offer || !session.config().option("upload-always-offer-append").empty())
   {
      uint8_t hash[MD5_DIGEST_SIZE] = {};
      CalculateFileMD5Hash(TestAgentWidePath(path).c_str(), hash);
      session.reply(*request, ERR_FILE_APPEND_POSSIBLE, [&](OVCPMessage &reply) {
         reply.setField(VID_FILE_SIZE, static_cast<uint64_t>(std::max<off_t>(existing, 0)));
         reply.setField(VID_FILE_MD5, hash, sizeof(hash));
      });
      return;
   }
   TestAgentStartUpload(session, request->getId(), path, resumeMode == 2);
   session.reply(*request, ERR_SUCCESS);
}
TestAgentHandlerRegistration s_filesTransferFileHandler(CMD_TRANSFER_FILE, TestAgentAnnounceUpload);
TestAgentHandlerRegistration s_filesUserFileHandler(CMD_UPLOAD_USER_FILE_TO_AGENT, TestAgentAnnounceUpload);

void TestAgentStageUpgrade(TestAgentSession &session, OVCPMessage *request)
{
   // The request id becomes part of the name, and TestAgentUpgrade rebuilds the same path from it:
   // an upload with id 17 is staged as upgrade-17.pkg.
   std::string path = session.config().fileRoot + "/upgrade-" + std::to_string(request->getId()) + ".pkg";
   TestAgentStartUpload(session, request->getId(), path, false);
   session.reply(*request, ERR_SUCCESS);
}
TestAgentHandlerRegistration s_filesUpgradePackageHandler(CMD_UPLOAD_AGENT_UPGRADE_PACKAGE, TestAgentStageUpgrade);

std::shared_ptr<TestAgentUpload> TestAgentFindUpload(TestAgentSession &session, uint32_t requestId, bool remove)
{
   std::lock_guard<std::mutex> lock(s_filesTransferLock);
   auto it = s_filesUploads.find({&session, requestId});
   if (it == s_filesUploads.end())
      return nullptr;
   auto upload = it->second;
   if (remove)
      s_filesUploads.erase(it);
   return upload;
}

// Data of an upload nobody announced is dropped.
void TestAgentReceiveFileData(TestAgentSession &session, OVCPMessage *msg)
{
   // The last chunk removes the entry before its data is written; the shared pointer keeps the
   // upload usable to the end of the call, and the file work runs without the lock.
   auto upload = TestAgentFindUpload(session, msg->getId(), msg->isEndOfFile());
   if (upload == nullptr)
      return;
   const uint8_t *data = msg->getBinaryData();
   size_t size = msg->getBinaryDataSize();
   // The call takes the address of a raw pointer and may set it, so ownership is released for its
   // duration and taken back right after, on failure too. The unique_ptr thus never frees a
   // pointer the call has replaced.
   StreamCompressor *decompressor = upload->decompressor.release();
   bool decompressed = !msg->isCompressedStream() || DecompressStreamChunk(&decompressor, msg->getBinaryData(), size, &data, &size);
   upload->decompressor.reset(decompressor);
   if (!decompressed)
   {
      // Dropping the entry makes later chunks of the broken stream find no upload, so the server
      // gets one failure and not one per chunk.
      TestAgentFindUpload(session, msg->getId(), true);
      OVCPMessage failure(CMD_REQUEST_COMPLETED, msg->getId());
      failure.setField(VID_RCC, static_cast<uint32_t>(ERR_IO_FAILURE));
      session.sendMessage(&failure);
      return;
   }
   // The temporary stream is closed at the end of the statement, so the bytes are flushed before
   // the size check below looks at the file.
   std::ofstream(upload->path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));

   std::string cutAt = session.config().option("upload-cut-at");
   // Measures the whole file, including what an append started from. With the limit at 5000 and
   // chunks of 4096 bytes, the first passes and the second, at 8192, closes the session. Coming
   // before the end-of-file branch, the cut also suppresses the completion message of a last
   // chunk.
   if (!cutAt.empty() && TestAgentFileSize(upload->path) >= std::stol(cutAt))
   {
      session.close();
      return;
   }
   if (msg->isEndOfFile())
   {
      OVCPMessage done(CMD_REQUEST_COMPLETED, msg->getId());
      done.setField(VID_RCC, static_cast<uint32_t>(ERR_SUCCESS));
      session.sendMessage(&done);
   }
}
TestAgentHandlerRegistration s_filesFileDataHandler(CMD_FILE_DATA, TestAgentReceiveFileData);

// File streaming reuses the library's sender over the session, which
// encrypts whatever it sends when the session is encrypted.
class TestAgentSessionChannel : public AbstractCommChannel
{
   TestAgentSession &m_session;

 public:
   explicit TestAgentSessionChannel(TestAgentSession &session) : m_session(session) {}

   // The sender's buffer is already a complete message, so it is cast back and passed on whole.
   // The mutex goes unused, and a failed send is reported as -1.
   ssize_t send(const void *data, size_t size, Mutex *) override
   {
      return m_session.sendRaw(static_cast<OVCP_MESSAGE *>(const_cast<void *>(data))) ? static_cast<ssize_t>(size) : -1;
   }
   // The channel only sends. Reading and polling report failure, and shutdown and close do
   // nothing, so the sender cannot end the session through it.
   ssize_t recv(void *, size_t, uint32_t) override { return -1; }
   int poll(uint32_t, bool) override { return -1; }
   int shutdown() override { return 0; }
   void close() override {}
   void backgroundPoll(uint32_t, PollCallback callback, void *context) override
   {
      callback(BackgroundSocketPollResult::FAILURE, this, context);
   }
};

bool TestAgentBehaves(TestAgentSession &session, const char *behaviour, const std::string &path)
{
   std::string target = session.config().option(behaviour);
   return !target.empty() && (session.config().fileRoot + "/" + target == path);
}

// What the stream does once it has sent the configured number of bytes.
void TestAgentMisbehave(TestAgentSession &session, const std::string &path, std::atomic<bool> &cancelled)
{
   // The first match wins: abort goes before cut, and cut before stall, if several options name
   // one file. Abort works through the same flag as a cancel from the server.
   if (TestAgentBehaves(session, "download-abort", path))
   {
      cancelled = true;
   }
   else if (TestAgentBehaves(session, "download-cut", path))
   {
      session.close();
   }
   else if (TestAgentBehaves(session, "download-stall", path))
   {
      // Blocks inside the progress callback, which holds back the next chunk. Closing the session
      // or cancelling the download ends the wait at the next 20 ms check.
      while (!session.isClosed() && !cancelled)
         ThreadSleepMs(20);
   }
}

// A negative offset asks for the file's tail of that many bytes.
off_t TestAgentStartOffset(const std::string &path, int32_t requested)
{
   if (requested >= 0)
      return requested;
   // For a 1000-byte file, -300 starts at 700; for a 100-byte file the sum is -200 and the clamp
   // starts at 0, sending it whole.
   return std::max<off_t>(0, TestAgentFileSize(path) + requested);
}

void TestAgentSendFile(TestAgentSession &session, OVCPMessage *request)
{
   std::string path = TestAgentFilePath(session, *request);
   uint32_t refusal = TestAgentBehaves(session, "download-error", path) ? TestAgentOptionCode(session, "download-error-code") : 0;
   if ((refusal == ERR_SUCCESS) && (access(path.c_str(), R_OK) != 0))
      refusal = ERR_FILE_OPEN_ERROR;
   if (refusal != ERR_SUCCESS)
   {
      session.reply(*request, refusal);
      return;
   }

   uint32_t requestId = request->getId();
   off_t offset = TestAgentStartOffset(path, request->getFieldAsInt32(VID_FILE_OFFSET));
   auto compression = static_cast<OVCPStreamCompressionMethod>(request->getFieldAsInt16(VID_COMPRESSION_METHOD));
   size_t chunkSize = std::stoul(session.config().option("chunk-size", "0"));
   uint64_t misbehaveAfter = std::stoull(session.config().option("download-after", "1"));
   auto cancelled = std::make_shared<std::atomic<bool>>(false);
   {
      std::lock_guard<std::mutex> lock(s_filesTransferLock);
      // Registered before the reply, so a cancel sent as soon as the server sees that reply finds
      // the flag.
      s_filesDownloadCancels[{&session, requestId}] = cancelled;
   }
   session.reply(*request, ERR_SUCCESS);
   if (TestAgentBehaves(session, "download-empty-lead", path))
   {
      uint8_t header[STREAM_CHUNK_HEADER_SIZE] = {static_cast<uint8_t>(compression), 0, 0, 0};
      OVCP_MESSAGE *lead = CreateRawOVCPMessage(CMD_FILE_DATA, requestId, MF_COMPRESSED | MF_STREAM, header, sizeof(header));
      session.sendRaw(lead);
      MemFree(lead);
   }
   // The path, numbers and flag are copied, since the handler's locals are gone once it returns;
   // the session is held by reference and has to outlive the job.
   session.runDetached([&session, path, requestId, offset, compression, chunkSize, misbehaveAfter, cancelled]() {
      TestAgentSessionChannel channel(session);
      bool misbehaved = false;
      auto progress = [&](uint64_t position) {
         // Fires once per download, at the first report that reaches the threshold. With the
         // default of 1, any report above zero is enough.
         if (!misbehaved && (position >= misbehaveAfter))
         {
            misbehaved = true;
            TestAgentMisbehave(session, path, *cancelled);
         }
      };
      SendFileOverOVCP(&channel, requestId, TestAgentWidePath(path).c_str(), nullptr, offset, progress, nullptr, compression, cancelled.get(), 0,
                       chunkSize);
      std::lock_guard<std::mutex> lock(s_filesTransferLock);
      s_filesDownloadCancels.erase({&session, requestId});
   });
}
TestAgentHandlerRegistration s_filesGetFileHandler(CMD_GET_AGENT_FILE, TestAgentSendFile);

void TestAgentCancelDownload(TestAgentSession &session, OVCPMessage *request)
{
   {
      std::lock_guard<std::mutex> lock(s_filesTransferLock);
      // The download is named by the VID_REQUEST_ID field, not by the id of the cancel message
      // itself. An unknown or finished download is no error: the reply is success either way.
      auto it = s_filesDownloadCancels.find({&session, request->getFieldAsUInt32(VID_REQUEST_ID)});
      if (it != s_filesDownloadCancels.end())
         *it->second = true;
   }
   session.reply(*request, ERR_SUCCESS);
}
TestAgentHandlerRegistration s_filesCancelDownloadHandler(CMD_CANCEL_FILE_DOWNLOAD, TestAgentCancelDownload);

void TestAgentFileInfo(TestAgentSession &session, OVCPMessage *request)
{
   std::string path = TestAgentFilePath(session, *request);
   std::ifstream file(path, std::ios::binary);
   std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   // A file that could not be opened has failbit without eofbit; an empty one opens normally and
   // gets through with size 0.
   if (!file.good() && !file.eof())
   {
      session.reply(*request, ERR_FILE_OPEN_ERROR);
      return;
   }
   uint8_t md5[MD5_DIGEST_SIZE], sha256[SHA256_DIGEST_SIZE];
   CalculateFileMD5Hash(TestAgentWidePath(path).c_str(), md5);
   CalculateFileSHA256Hash(TestAgentWidePath(path).c_str(), sha256);
   size_t headSize = std::stoul(session.config().option("file-info-head", "64"));
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) {
      reply.setField(VID_FILE_SIZE, static_cast<uint64_t>(content.size()));
      reply.setField(VID_FILE_CRC32, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(content.data()), content.size())));
      reply.setField(VID_FILE_MD5, md5, sizeof(md5));
      reply.setField(VID_FILE_SHA256, sha256, sizeof(sha256));
      reply.setField(VID_FILE_DATA, reinterpret_cast<const uint8_t *>(content.data()), std::min(headSize, content.size()));
   });
}
TestAgentHandlerRegistration s_filesFileInfoHandler(CMD_GET_AGENT_FILE_INFO, TestAgentFileInfo);

void TestAgentFileStat(TestAgentSession &session, OVCPMessage *request)
{
   off_t size = TestAgentFileSize(TestAgentFilePath(session, *request));
   if (size < 0)
   {
      session.reply(*request, ERR_FILE_STAT_FAILED);
      return;
   }
   session.reply(*request, ERR_SUCCESS, [size](OVCPMessage &reply) { reply.setField(VID_FILE_SIZE, static_cast<uint64_t>(size)); });
}
TestAgentHandlerRegistration s_filesFileStatHandler(CMD_GET_FILE_DETAILS, TestAgentFileStat);

// One file fills one block of fields: status, size, modification time, MD5, permissions, owner and
// group at base +0 to +6. When stat fails just the status is set, so a reader must check it before
// using the rest.
void TestAgentFillFileDetails(OVCPMessage &reply, uint32_t base, const std::string &path)
{
   struct stat st;
   if (stat(path.c_str(), &st) != 0)
   {
      reply.setField(base, static_cast<uint32_t>(ERR_FILE_STAT_FAILED));
      return;
   }
   uint8_t md5[MD5_DIGEST_SIZE] = {};
   CalculateFileMD5Hash(TestAgentWidePath(path).c_str(), md5);
   reply.setField(base, static_cast<uint32_t>(ERR_SUCCESS));
   reply.setField(base + 1, static_cast<uint64_t>(st.st_size));
   reply.setFieldFromTime(base + 2, st.st_mtime);
   reply.setField(base + 3, md5, sizeof(md5));
   // The mask drops the file type bits: a regular file's mode 0100644 goes out as 0644.
   reply.setField(base + 4, static_cast<uint32_t>(st.st_mode & 07777));
   struct passwd *user = getpwuid(st.st_uid);
   struct group *group = getgrgid(st.st_gid);
   reply.setFieldFromUtf8String(base + 5, (user != nullptr) ? user->pw_name : "");
   reply.setFieldFromUtf8String(base + 6, (group != nullptr) ? group->gr_name : "");
}

// Overwrites the owner and group at +5 and +6, so it has to run after TestAgentFillFileDetails. An
// unset option keeps the name found there.
void TestAgentFillReportedOwner(TestAgentSession &session, OVCPMessage &reply, uint32_t base)
{
   std::string owner = session.config().option("file-owner");
   std::string group = session.config().option("file-group");
   if (!owner.empty())
      reply.setFieldFromUtf8String(base + 5, owner.c_str());
   if (!group.empty())
      reply.setFieldFromUtf8String(base + 6, group.c_str());
}

void TestAgentFileSetDetails(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t count = request->getFieldAsUInt32(VID_NUM_ELEMENTS);
   bool miscount = !session.config().option("file-set-miscount").empty();
   session.reply(*request, ERR_SUCCESS, [&](OVCPMessage &reply) {
      // Changes the announced number alone: for 3 files it says 2 while three blocks still follow.
      reply.setField(VID_NUM_ELEMENTS, miscount ? count - 1 : count);
      for (uint32_t i = 0; i < count; i++)
      {
         char name[1024];
         // Names in the request are one id apart, blocks in the reply ten: for i = 2 the name is
         // at 0x10000002 and the block starts at 0x10000014.
         request->getFieldAsUtf8String(0x10000000 + i, name, sizeof(name));
         TestAgentFillFileDetails(reply, 0x10000000 + 10 * i, session.config().fileRoot + "/" + name);
         if (reply.getFieldAsUInt32(0x10000000 + 10 * i) == ERR_SUCCESS)
            TestAgentFillReportedOwner(session, reply, 0x10000000 + 10 * i);
      }
   });
}
TestAgentHandlerRegistration s_filesFileSetHandler(CMD_GET_FILE_SET_DETAILS, TestAgentFileSetDetails);

// Owner changes are only checked and recorded: the tests need not run as root.
void TestAgentChangeFile(TestAgentSession &session, OVCPMessage *request)
{
   std::string path = TestAgentFilePath(session, *request);
   if (access(path.c_str(), F_OK) != 0)
   {
      session.reply(*request, ERR_FILE_STAT_FAILED);
      return;
   }
   // Both commands share the handler; just the permissions command reaches chmod, and an owner
   // change on an existing file goes on to the success reply.
   if ((request->getCode() == CMD_CHANGE_FILE_PERMISSIONS) && (chmod(path.c_str(), request->getFieldAsUInt32(VID_FILE_PERMISSIONS)) != 0))
   {
      session.reply(*request, ERR_SYSCALL_FAILED);
      return;
   }
   session.reply(*request, ERR_SUCCESS);
}
TestAgentHandlerRegistration s_filesOwnerHandler(CMD_CHANGE_FILE_OWNER, TestAgentChangeFile);
TestAgentHandlerRegistration s_filesPermissionsHandler(CMD_CHANGE_FILE_PERMISSIONS, TestAgentChangeFile);

void TestAgentDeleteFile(TestAgentSession &session, OVCPMessage *request)
{
   std::string path = TestAgentFilePath(session, *request);
   session.reply(*request, (unlink(path.c_str()) == 0) ? ERR_SUCCESS : ERR_IO_FAILURE);
}
TestAgentHandlerRegistration s_filesDeleteHandler(CMD_DELETE_AGENT_FILE, TestAgentDeleteFile);

void TestAgentAcceptRequest(TestAgentSession &session, OVCPMessage *request)
{
   // Does no work on files: the outcome depends on the option alone, with success when it is
   // unset.
   session.reply(*request, TestAgentOptionCode(session, "file-request-error"));
}
TestAgentHandlerRegistration s_filesCancelMonitoringHandler(CMD_CANCEL_FILE_MONITORING, TestAgentAcceptRequest);
TestAgentHandlerRegistration s_filesInstallHandler(CMD_INSTALL_PACKAGE, TestAgentAcceptRequest);

// A staged package must exist and match the hash the server sent with it.
void TestAgentUpgrade(TestAgentSession &session, OVCPMessage *request)
{
   uint32_t uploadId = request->getFieldAsUInt32(VID_PACKAGE_UPLOAD_ID);
   // A nonzero id picks the file staged by TestAgentStageUpgrade; 0 means the package is a file
   // named in the request.
   std::string path = (uploadId != 0) ? session.config().fileRoot + "/upgrade-" + std::to_string(uploadId) + ".pkg"
                                      : TestAgentFilePath(session, *request);
   uint8_t hash[SHA256_DIGEST_SIZE];
   if (!CalculateFileSHA256Hash(TestAgentWidePath(path).c_str(), hash))
   {
      session.reply(*request, ERR_FILE_OPEN_ERROR);
      return;
   }
   size_t size = 0;
   const uint8_t *expected = request->getBinaryFieldPtr(VID_FILE_SHA256, &size);
   // A request without a hash counts as a match. The size is tested first, so a field shorter than
   // 32 bytes is not read past its end.
   bool matches = (expected == nullptr) || ((size == sizeof(hash)) && (memcmp(expected, hash, sizeof(hash)) == 0));
   std::string version = session.config().option("upgrade-version");
   bool upgrades = matches && !version.empty();
   // The new version is in place before the reply: a server told of the
   // upgrade may connect again before this session has closed.
   if (upgrades)
      session.agent().setUpgradedVersion(std::wstring(version.begin(), version.end()));
   session.reply(*request, matches ? ERR_SUCCESS : ERR_FILE_HASH_MISMATCH);
   // Closing comes last, since the reply has to go out while the link is still open.
   if (upgrades)
      session.close();
}
TestAgentHandlerRegistration s_filesUpgradeHandler(CMD_UPGRADE_AGENT, TestAgentUpgrade);
}
