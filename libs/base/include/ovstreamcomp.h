// Stream compression of file transfers. One compressor serves a whole
// transfer: every chunk is flushed to a byte boundary, so the receiver can
// decompress each chunk on arrival, but the chunks share one stream state and
// must be decompressed in the order they were compressed.
//
// Chunk framing: the payload of a compressed chunk (MF_COMPRESSED and
// MF_STREAM) starts with a 4-byte header, byte 0 the method code and bytes
// 1-3 the uncompressed length (big-endian); the compressed bytes follow. A
// chunk never holds more than STREAM_COMPRESSION_MAX_BLOCK uncompressed bytes,
// so a receiver's output buffer of that size always suffices.
//
// Thread-safety: a compressor belongs to one transfer and one thread at a time.
#pragma once

#include "ovtypes.h"

enum OVCPStreamCompressionMethod
{
   OVCP_COMPRESSION_NONE = 0,
   OVCP_COMPRESSION_LZ4 = 1,
   OVCP_COMPRESSION_DEFLATE = 2
};

#define STREAM_CHUNK_HEADER_SIZE 4
#define STREAM_COMPRESSION_MAX_BLOCK 32768

class StreamCompressor
{
 public:
   virtual ~StreamCompressor() = default;

   // Null for a method this build cannot handle (LZ4, none). maxBlockSize
   // bounds the output of one decompress call.
   static StreamCompressor *create(OVCPStreamCompressionMethod method, bool compress, size_t maxBlockSize);

   virtual OVCPStreamCompressionMethod method() const = 0;

   // Room compress needs for size input bytes.
   virtual size_t compressBufferSize(size_t size) = 0;
   // Bytes written to out; 0 for empty input or on failure.
   virtual size_t compress(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize) = 0;
   // *out points into the decompressor's buffer until the next call. False
   // for corrupt data or output beyond maxBlockSize.
   virtual bool decompress(const uint8_t *in, size_t inSize, const uint8_t **out, size_t *outSize) = 0;
};

// Payload of one compressed chunk (header and compressed data) in out, which
// needs STREAM_CHUNK_HEADER_SIZE + compressBufferSize(size) bytes; size must
// not exceed STREAM_COMPRESSION_MAX_BLOCK. The payload size, or 0 on failure.
size_t CompressStreamChunk(StreamCompressor *compressor, OVCPStreamCompressionMethod method, const uint8_t *data, size_t size,
                           uint8_t *out, size_t outSize);

// Data of one received compressed chunk. Creates *decompressor (owned by the
// caller) from the method byte on the first chunk. False when the chunk is
// shorter than its header, names a method that cannot be decompressed or
// another method than the chunks before it, does not decompress, or
// decompresses to another length than its header says.
bool DecompressStreamChunk(StreamCompressor **decompressor, const uint8_t *payload, size_t size, const uint8_t **data, size_t *dataSize);
