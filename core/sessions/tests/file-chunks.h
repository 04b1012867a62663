// The raw messages of a client's upload, as the session's reader hands them
// to processFileTransferMessage: file data chunks and the abort.
#pragma once

#include <ovcp-codes.h>
#include <ovcp.h>

#include <arpa/inet.h>

#include <memory>
#include <string>

// The last chunk carries MF_END_OF_FILE.
inline std::unique_ptr<OVCPMessage> FileChunk(uint32_t requestId, const std::string &data, bool last)
{
   OVCP_MESSAGE *raw = CreateRawOVCPMessage(CMD_FILE_DATA, requestId, last ? MF_END_OF_FILE : 0, data.data(), data.size());
   std::unique_ptr<OVCPMessage> chunk(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   return chunk;
}

inline std::unique_ptr<OVCPMessage> AbortChunk(uint32_t requestId)
{
   OVCP_MESSAGE *raw = CreateRawOVCPMessage(CMD_ABORT_FILE_TRANSFER, requestId, 0, nullptr, 0);
   std::unique_ptr<OVCPMessage> chunk(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   return chunk;
}
