// Sending a file as an OVCP file transfer: raw CMD_FILE_DATA messages that
// carry the request id of the request the transfer answers, one chunk each,
// the last one flagged MF_END_OF_FILE. Compressed chunks carry MF_COMPRESSED
// and MF_STREAM and the chunk framing of ovstreamcomp.h. A transfer that
// cannot go on (file unreadable, cancelled) ends with an empty raw
// CMD_ABORT_FILE_TRANSFER so the receiver stops waiting.
//
// Thread-safety: the sending thread owns the transfer; other messages on the
// channel interleave at message boundaries through sendMutex.
#pragma once

#include "ovcommchannel.h"
#include "ovsocket.h"
#include "ovstreamcomp.h"

#include <atomic>
#include <functional>

class OVCPEncryptionContext;

// Chunk size of transfers that do not choose one. Compressed chunks never
// exceed STREAM_COMPRESSION_MAX_BLOCK uncompressed bytes.
#define FILE_TRANSFER_DEFAULT_CHUNK_SIZE 32768

// Sends the file from offset on. encryptionContext may be null (plain
// session). progress, when set, gets the file position reached (the offset
// included) after each chunk. A compression method this build cannot handle
// sends the file uncompressed. cancelled, when set, is read before each
// chunk. bandwidthLimit, in bytes per second (0 none), holds the average
// rate of file bytes at or below it. chunkSize 0 takes the default. True
// when the whole file went out.
bool SendFileOverOVCP(AbstractCommChannel *channel, uint32_t requestId, const wchar_t *fileName, OVCPEncryptionContext *encryptionContext,
                      off_t offset, const std::function<void(uint64_t)> &progress, Mutex *sendMutex,
                      OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE, const std::atomic<bool> *cancelled = nullptr,
                      uint32_t bandwidthLimit = 0, size_t chunkSize = 0);
// The same over a connected socket that stays the caller's.
bool SendFileOverOVCP(SOCKET socket, uint32_t requestId, const wchar_t *fileName, OVCPEncryptionContext *encryptionContext, off_t offset,
                      const std::function<void(uint64_t)> &progress, Mutex *sendMutex,
                      OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE, const std::atomic<bool> *cancelled = nullptr,
                      uint32_t bandwidthLimit = 0, size_t chunkSize = 0);
