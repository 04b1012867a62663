// File transfers over OVCP: a file read chunk by chunk into raw file-data
// messages, compressed, encrypted and paced as the caller asks.
#include "ovcp-file-transfer.h"

#include "ovcp-codes.h"
#include "ovcp-crypto.h"
#include "ovstring.h"
#include "ovthread.h"
#include "ovtime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
// Streams a file as a run of CMD_FILE_DATA messages, the last of which carries MF_END_OF_FILE.
// SendFileOverOVCP() opens the file at the offset, then loops: read a chunk, compress it if asked,
// send it, report progress and sleep to hold the rate. The sender object wraps each chunk in a raw
// message and encrypts it when there is a context. A failed open, read or compression, or a
// cancellation, sends an abort message to the peer; a failed send just ends the loop.
class FileTransferSender
{
   AbstractCommChannel *m_channel;
   uint32_t m_requestId;
   OVCPEncryptionContext *m_encryptionContext;
   Mutex *m_sendMutex;

 public:
   FileTransferSender(AbstractCommChannel *channel, uint32_t requestId, OVCPEncryptionContext *encryptionContext, Mutex *sendMutex)
       : m_channel(channel), m_requestId(requestId), m_encryptionContext(encryptionContext), m_sendMutex(sendMutex)
   {
   }

   // The message and its encrypted frame are both freed here, whatever the outcome. Their size
   // fields are in network byte order, hence ntohl() before the length goes to the channel.
   bool send(uint16_t code, uint16_t flags, const void *data, size_t size)
   {
      OVCP_MESSAGE *msg = CreateRawOVCPMessage(code, m_requestId, flags, data, size);
      if (msg == nullptr)
         return false;
      bool sent;
      if (m_encryptionContext != nullptr)
      {
         OVCP_ENCRYPTED_MESSAGE *frame = m_encryptionContext->encryptMessage(msg);
         sent = (frame != nullptr) && (m_channel->send(frame, ntohl(frame->size), m_sendMutex) > 0);
         MemFree(frame);
      }
      else
      {
         sent = m_channel->send(msg, ntohl(msg->size), m_sendMutex) > 0;
      }
      MemFree(msg);
      return sent;
   }

   // Returns false whether or not the message got out, so that a caller can return its result as
   // the failed transfer's own.
   bool abort()
   {
      send(CMD_ABORT_FILE_TRANSFER, 0, nullptr, 0);
      return false;
   }
};

// Reads until the buffer is full or the file ends; -1 on a read error.
ssize_t ReadChunk(int fd, uint8_t *buffer, size_t size)
{
   // read() may deliver less than asked before the end of the file. Looping until the buffer is
   // full makes a short count mean end of file, which the caller relies on to spot the last chunk.
   size_t total = 0;
   while (total < size)
   {
      ssize_t n = read(fd, buffer + total, size - total);
      if (n < 0)
      {
         if (errno == EINTR)
            continue;
         return -1;
      }
      if (n == 0)
         break;
      total += static_cast<size_t>(n);
   }
   return static_cast<ssize_t>(total);
}

// Sleeps until bytes sent since start are within the rate limit.
void WaitForBandwidth(uint64_t bytesSent, uint32_t bandwidthLimit, int64_t start)
{
   if (bandwidthLimit == 0)
      return;
   // The due time is counted from the start of the transfer, not from the last chunk, so time lost
   // in slow sends is made up. At a limit of 100000, 500000 bytes are due 5000 ms after start.
   int64_t due = start + static_cast<int64_t>(bytesSent * 1000 / bandwidthLimit);
   int64_t now = GetMonotonicClockTime();
   if (due > now)
      ThreadSleepMs(static_cast<uint32_t>(due - now));
}

int OpenAt(const wchar_t *fileName, off_t offset)
{
   char *path = String(fileName).getUTF8String();
   int fd = open(path, O_RDONLY);
   MemFree(path);
   // A file that cannot be positioned at the offset is treated as one that cannot be opened.
   if ((fd >= 0) && (offset > 0) && (lseek(fd, offset, SEEK_SET) != offset))
   {
      close(fd);
      return -1;
   }
   return fd;
}
}

bool SendFileOverOVCP(AbstractCommChannel *channel, uint32_t requestId, const wchar_t *fileName, OVCPEncryptionContext *encryptionContext,
                      off_t offset, const std::function<void(uint64_t)> &progress, Mutex *sendMutex, OVCPStreamCompressionMethod compression,
                      const std::atomic<bool> *cancelled, uint32_t bandwidthLimit, size_t chunkSize)
{
   FileTransferSender sender(channel, requestId, encryptionContext, sendMutex);
   int fd = OpenAt(fileName, offset);
   if (fd < 0)
      return sender.abort();

   std::unique_ptr<StreamCompressor> compressor(
      (compression != OVCP_COMPRESSION_NONE) ? StreamCompressor::create(compression, true, STREAM_COMPRESSION_MAX_BLOCK) : nullptr);
   if (chunkSize == 0)
      chunkSize = FILE_TRANSFER_DEFAULT_CHUNK_SIZE;
   // A chunk is compressed as one block, so it may not exceed the block size the compressor was
   // created with.
   if ((compressor != nullptr) && (chunkSize > STREAM_COMPRESSION_MAX_BLOCK))
      chunkSize = STREAM_COMPRESSION_MAX_BLOCK;

   std::vector<uint8_t> chunk(chunkSize);
   // Leaves room for the chunk header in front of the compressed data.
   std::vector<uint8_t> compressed((compressor != nullptr) ? STREAM_CHUNK_HEADER_SIZE + compressor->compressBufferSize(chunkSize) : 0);
   uint64_t bytesSent = 0;
   int64_t start = GetMonotonicClockTime();
   bool success = false;
   while (true)
   {
      // Checked once per chunk, so a cancellation during a read, a send or a sleep takes effect at
      // the next round.
      if ((cancelled != nullptr) && cancelled->load())
      {
         sender.abort();
         break;
      }
      ssize_t n = ReadChunk(fd, chunk.data(), chunkSize);
      if (n < 0)
      {
         sender.abort();
         break;
      }
      // A file whose size is a multiple of the chunk size ends with an empty chunk.
      bool last = static_cast<size_t>(n) < chunkSize;
      uint16_t flags = last ? MF_END_OF_FILE : 0;
      const uint8_t *payload = chunk.data();
      size_t payloadSize = static_cast<size_t>(n);
      if (compressor != nullptr)
      {
         payloadSize = CompressStreamChunk(compressor.get(), compression, chunk.data(), payloadSize, compressed.data(), compressed.size());
         // Zero means failure here: an empty last chunk also has to yield a non-empty payload.
         if (payloadSize == 0)
         {
            sender.abort();
            break;
         }
         payload = compressed.data();
         flags |= MF_COMPRESSED | MF_STREAM;
      }
      if (!sender.send(CMD_FILE_DATA, flags, payload, payloadSize))
         break;
      // Counts bytes read from the file, not compressed bytes, so both progress and the rate limit
      // refer to file content.
      bytesSent += static_cast<uint64_t>(n);
      // Progress is a position in the file: resumed at 1000, a first chunk of 500 reports 1500.
      if (progress)
         progress(static_cast<uint64_t>(offset) + bytesSent);
      if (last)
      {
         success = true;
         break;
      }
      WaitForBandwidth(bytesSent, bandwidthLimit, start);
   }
   close(fd);
   return success;
}

bool SendFileOverOVCP(SOCKET socket, uint32_t requestId, const wchar_t *fileName, OVCPEncryptionContext *encryptionContext, off_t offset,
                      const std::function<void(uint64_t)> &progress, Mutex *sendMutex, OVCPStreamCompressionMethod compression,
                      const std::atomic<bool> *cancelled, uint32_t bandwidthLimit, size_t chunkSize)
{
   // Wraps the socket in a channel that lives for this call, so both overloads share one loop.
   SocketCommChannel channel(socket, nullptr, false);
   return SendFileOverOVCP(&channel, requestId, fileName, encryptionContext, offset, progress, sendMutex, compression, cancelled,
                           bandwidthLimit, chunkSize);
}
