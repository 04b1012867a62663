// Stream compression of file transfers: each chunk is compressed on its own
// stream state so the receiver decompresses chunks in order. The method code
// travels in the first byte of every compressed chunk.
#pragma once

#include "ovtypes.h"

enum OVCPStreamCompressionMethod
{
   OVCP_COMPRESSION_NONE = 0,
   OVCP_COMPRESSION_LZ4 = 1,
   OVCP_COMPRESSION_DEFLATE = 2
};

class StreamCompressor
{
 public:
   virtual ~StreamCompressor() = default;

   // Null for a method this build cannot handle.
   static StreamCompressor *create(OVCPStreamCompressionMethod method, bool compress, size_t maxBlockSize);
};
