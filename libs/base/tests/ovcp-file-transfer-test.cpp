// File transfers: a file sent from its offset in chunks, compressed or not, an empty file as one
// final chunk, encrypted chunks, aborts on an unreadable file or a cancel, and the bandwidth limit.
#include <gtest/gtest.h>
#include "loopback-socket.h"
#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-file-transfer.h>
#include <ovcp-receiver.h>
#include <ovrandom.h>
#include <ovtime.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Generous guard for waits that must succeed; never a timing assertion.
constexpr uint32_t TRANSFER_WAIT = 10000;

// What a receiver saw of one transfer.
struct ReceivedTransfer
{
   // The file's bytes as they arrive, already decompressed where a chunk was compressed.
   std::vector<uint8_t> data;
   // Counts data chunks including the final one, even if that is empty. An abort message is not
   // counted.
   int chunks = 0;
   int compressedChunks = 0;
   bool completed = false;
   bool aborted = false;
   // Set when no message came in time, when one had another request id or was not binary, or when
   // a chunk could not be decompressed.
   bool failed = false;
};

// Collects one transfer, reading until the end-of-file mark, an abort or a failure. Nothing beyond
// the final message is asked for, so several transfers can follow each other on the same socket.
ReceivedTransfer Receive(AbstractMessageReceiver *receiver, uint32_t requestId)
{
   ReceivedTransfer t;
   // Created at the first compressed chunk and kept for the whole transfer, because later chunks
   // continue the same stream. The loop is left with break, not return, so that the delete below
   // is reached; it does nothing if no chunk was compressed.
   StreamCompressor *decompressor = nullptr;
   while (!t.completed && !t.aborted && !t.failed)
   {
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> msg(receiver->readMessage(TRANSFER_WAIT, &result));
      // This check comes before the abort check, so an abort also has to carry the request id and
      // be a binary message.
      if ((msg == nullptr) || (msg->getId() != requestId) || !msg->isBinary())
      {
         t.failed = true;
         break;
      }
      if (msg->getCode() == CMD_ABORT_FILE_TRANSFER)
      {
         t.aborted = true;
         break;
      }
      t.chunks++;
      // By default the data is the message's own; for a compressed chunk both variables are
      // redirected to the decompressed output.
      const uint8_t *data = msg->getBinaryData();
      size_t size = msg->getBinaryDataSize();
      if (msg->isCompressedStream())
      {
         t.compressedChunks++;
         t.failed = !DecompressStreamChunk(&decompressor, msg->getBinaryData(), msg->getBinaryDataSize(), &data, &size);
      }
      t.data.insert(t.data.end(), data, data + size);
      t.completed = msg->isEndOfFile();
   }
   delete decompressor;
   return t;
}

// Gives each test a connected socket pair and a temporary folder holding file.bin: 100000 bytes,
// of which the second half is random. The folder is removed with its contents afterwards.
class FileTransfer : public testing::Test
{
 protected:
   LoopbackPair m_pair;
   std::string m_folder;
   std::vector<uint8_t> m_content;

   void SetUp() override
   {
      ASSERT_TRUE(m_pair.ok());
      char folder[] = "/tmp/file-transfer-test.XXXXXX";
      m_folder = mkdtemp(folder);
      // Half text, half noise: compressible, yet no chunk shrinks to nothing.
      m_content.assign(50000, 'q');
      std::vector<uint8_t> noise(50000);
      GenerateRandomBytes(noise.data(), noise.size());
      m_content.insert(m_content.end(), noise.begin(), noise.end());
      writeFile("file.bin", m_content);
   }
   void TearDown() override { std::filesystem::remove_all(m_folder); }

   std::wstring path(const std::string &name) const
   {
      std::string p = m_folder + "/" + name;
      // Widens byte by byte, which is enough for the plain ASCII names used here.
      return std::wstring(p.begin(), p.end());
   }

   void writeFile(const std::string &name, const std::vector<uint8_t> &content)
   {
      // The stream is a temporary, so it is flushed and closed at the end of this statement and a
      // sender started next sees the complete file.
      std::ofstream(m_folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char *>(content.data()), content.size());
   }

   // Sends on a thread of its own so the receiver drains the socket meanwhile.
   std::future<bool> sendAsync(const std::wstring &file, off_t offset, OVCPStreamCompressionMethod compression, size_t chunkSize,
                               OVCPEncryptionContext *context = nullptr, std::function<void(uint64_t)> progress = nullptr,
                               const std::atomic<bool> *cancelled = nullptr, uint32_t bandwidthLimit = 0)
   {
      // The file name is copied into the task, but context and cancelled are copied as pointers,
      // so what they point to must live until the future is done. The request id 77 is the one the
      // tests pass to Receive.
      return std::async(std::launch::async, [=, this]() {
         return SendFileOverOVCP(m_pair.client, 77, file.c_str(), context, offset, progress, nullptr, compression, cancelled, bandwidthLimit,
                                 chunkSize);
      });
   }
};
}

TEST_F(FileTransfer, SendsTheFileFromItsOffset)
{
   struct
   {
      const char *name;
      off_t offset;
      OVCPStreamCompressionMethod compression;
      size_t chunkSize;
      // The last chunk is always shorter than the chunk size, so the count is bytes / size rounded
      // down, plus one: 100000 bytes in chunks of 25000 give 4 + 1 = 5, the last one empty. A
      // chunk size of 0 selects the default, and the counts below hold for a default from 30001 to
      // 33333 bytes.
      int expectedChunks;
      bool expectCompressed;
   } cases[] = {
      {"plain", 0, OVCP_COMPRESSION_NONE, 0, 4, false},
      {"deflate", 0, OVCP_COMPRESSION_DEFLATE, 0, 4, true},
      {"from offset", 70000, OVCP_COMPRESSION_NONE, 0, 1, false},
      {"deflate from offset", 30000, OVCP_COMPRESSION_DEFLATE, 0, 3, true},
      {"size a multiple of the chunk: empty last chunk", 0, OVCP_COMPRESSION_NONE, 25000, 5, false},
      {"large chunks are split for compression", 0, OVCP_COMPRESSION_DEFLATE, 100000, 4, true},
      {"method without codec goes uncompressed", 0, OVCP_COMPRESSION_LZ4, 0, 4, false},
   };
   // All cases share one socket pair, so each transfer has to be read to its end before the next
   // begins.
   for (const auto &c : cases)
   {
      SocketMessageReceiver receiver(m_pair.server, 4096, 1 << 20);
      // Filled on the sending thread and read only after sending.get(), which makes the access
      // free of a race.
      std::vector<uint64_t> positions;
      auto sending = sendAsync(path("file.bin"), c.offset, c.compression, c.chunkSize, nullptr,
                               [&positions](uint64_t position) { positions.push_back(position); });
      // Receiving comes before sending.get(). The other way round, the sender could block on a
      // full socket buffer that nobody empties.
      ReceivedTransfer t = Receive(&receiver, 77);
      ASSERT_TRUE(sending.get()) << c.name;
      ASSERT_TRUE(t.completed) << c.name;
      // Compared inside EXPECT_TRUE so that a mismatch does not print up to 100000 bytes.
      EXPECT_TRUE(t.data == std::vector<uint8_t>(m_content.begin() + c.offset, m_content.end())) << c.name;
      EXPECT_EQ(t.chunks, c.expectedChunks) << c.name;
      EXPECT_EQ(t.compressedChunks, c.expectCompressed ? c.expectedChunks : 0) << c.name;
      // Progress is reported once per chunk, as a position in the file and not as a count of bytes
      // sent: starting at 70000, the single report is 100000.
      ASSERT_EQ(positions.size(), static_cast<size_t>(c.expectedChunks)) << c.name;
      EXPECT_EQ(positions.back(), m_content.size()) << c.name;
   }
}

TEST_F(FileTransfer, EmptyFileIsOneFinalChunk)
{
   writeFile("empty.bin", {});
   SocketMessageReceiver receiver(m_pair.server, 4096, 1 << 20);
   auto sending = sendAsync(path("empty.bin"), 0, OVCP_COMPRESSION_DEFLATE, 0);
   ReceivedTransfer t = Receive(&receiver, 77);
   EXPECT_TRUE(sending.get());
   EXPECT_TRUE(t.completed);
   // Even with nothing to send, one chunk has to go out, since the end-of-file mark travels on it.
   EXPECT_EQ(t.chunks, 1);
   EXPECT_TRUE(t.data.empty());
}

TEST_F(FileTransfer, EncryptedChunksDecryptAtTheReceiver)
{
   uint8_t key[OVCP_SESSION_KEY_LENGTH];
   GenerateRandomBytes(key, sizeof(key));
   // Both contexts use the same key, but the last argument must differ between the two ends,
   // because a context refuses frames of its own direction.
   auto sender = OVCPEncryptionContext::create(OVCP_CIPHER_AES_256_GCM, key, sizeof(key), true);
   auto peer = OVCPEncryptionContext::create(OVCP_CIPHER_AES_256_GCM, key, sizeof(key), false);
   SocketMessageReceiver receiver(m_pair.server, 4096, 1 << 20);
   receiver.setEncryptionContext(peer);
   auto sending = sendAsync(path("file.bin"), 0, OVCP_COMPRESSION_DEFLATE, 0, sender.get());
   ReceivedTransfer t = Receive(&receiver, 77);
   EXPECT_TRUE(sending.get());
   EXPECT_TRUE(t.completed);
   EXPECT_TRUE(t.data == m_content);
}

// The receiver must learn that nothing more comes, whether the file never
// opened or the transfer was called off half-way.
TEST_F(FileTransfer, UnreadableFileAndCancelEndWithAbort)
{
   // One receiver serves both transfers, so the first abort must leave the stream in order for the
   // second.
   SocketMessageReceiver receiver(m_pair.server, 4096, 1 << 20);
   auto missing = sendAsync(path("missing.bin"), 0, OVCP_COMPRESSION_NONE, 0);
   ReceivedTransfer t = Receive(&receiver, 77);
   EXPECT_FALSE(missing.get());
   EXPECT_TRUE(t.aborted);
   EXPECT_EQ(t.chunks, 0);

   std::atomic<bool> cancelled{false};
   // Chunks of 10000 bytes bring the position to 20000 after the second one. The flag is set there
   // and the sender has to notice it before the third, hence two chunks followed by an abort.
   auto cancelling = sendAsync(path("file.bin"), 0, OVCP_COMPRESSION_NONE, 10000, nullptr, [&cancelled](uint64_t position) {
      if (position >= 20000)
         cancelled = true;
   }, &cancelled);
   t = Receive(&receiver, 77);
   EXPECT_FALSE(cancelling.get());
   EXPECT_TRUE(t.aborted);
   EXPECT_EQ(t.chunks, 2);
}

// Only a lower bound on the time: the limit must never be exceeded, however
// fast or slow the machine is.
TEST_F(FileTransfer, BandwidthLimitIsNotExceeded)
{
   const uint32_t limit = 400000;
   const size_t chunk = 10000;
   SocketMessageReceiver receiver(m_pair.server, 4096, 1 << 20);
   // Taken before the sender starts, so the measured time can only be longer than the transfer and
   // never shorter.
   int64_t start = GetMonotonicClockTime();
   auto sending = sendAsync(path("file.bin"), 0, OVCP_COMPRESSION_NONE, chunk, nullptr, nullptr, nullptr, limit);
   ReceivedTransfer t = Receive(&receiver, 77);
   ASSERT_TRUE(sending.get());
   int64_t elapsed = GetMonotonicClockTime() - start;
   ASSERT_TRUE(t.completed);
   // Every chunk but the last waits for its share of the limit.
   EXPECT_GE(elapsed, static_cast<int64_t>((m_content.size() - chunk) * 1000 / limit));
}
