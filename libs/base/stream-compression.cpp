// DEFLATE stream compression of file-transfer chunks (raw deflate, each chunk
// ended by a sync flush) and the chunk framing with its method byte.
#include "ovstreamcomp.h"

#include <cstring>
#include <vector>
#include <zlib.h>

namespace
{
// A sync flush appends an empty stored block that deflateBound leaves out.
constexpr size_t SYNC_FLUSH_OVERHEAD = 16;

class DeflateStreamCompressor : public StreamCompressor
{
   z_stream m_stream = {};
   bool m_compress;
   bool m_ready;
   std::vector<uint8_t> m_output;

 public:
   DeflateStreamCompressor(bool compress, size_t maxBlockSize) : m_compress(compress)
   {
      // Raw deflate: the chunk header already names the method, a zlib header would repeat it.
      m_ready = compress ? (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK)
                         : (inflateInit2(&m_stream, -MAX_WBITS) == Z_OK);
      if (!compress)
         m_output.resize(maxBlockSize + 1); // one byte more shows an oversized chunk
   }

   ~DeflateStreamCompressor() override
   {
      if (!m_ready)
         return;
      if (m_compress)
         deflateEnd(&m_stream);
      else
         inflateEnd(&m_stream);
   }

   bool ready() const { return m_ready; }

   OVCPStreamCompressionMethod method() const override { return OVCP_COMPRESSION_DEFLATE; }

   size_t compressBufferSize(size_t size) override { return deflateBound(&m_stream, static_cast<uLong>(size)) + SYNC_FLUSH_OVERHEAD; }

   size_t compress(const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize) override
   {
      // A flush without new input is refused by deflate; an empty chunk needs no bytes.
      if (!m_compress || (inSize == 0))
         return 0;
      m_stream.next_in = const_cast<Bytef *>(in);
      m_stream.avail_in = static_cast<uInt>(inSize);
      m_stream.next_out = out;
      m_stream.avail_out = static_cast<uInt>(outSize);
      int rc = deflate(&m_stream, Z_SYNC_FLUSH);
      // Room left over proves the flush completed.
      if ((rc != Z_OK) || (m_stream.avail_in != 0) || (m_stream.avail_out == 0))
         return 0;
      return outSize - m_stream.avail_out;
   }

   bool decompress(const uint8_t *in, size_t inSize, const uint8_t **out, size_t *outSize) override
   {
      if (m_compress)
         return false;
      m_stream.next_in = const_cast<Bytef *>(in);
      m_stream.avail_in = static_cast<uInt>(inSize);
      m_stream.next_out = m_output.data();
      m_stream.avail_out = static_cast<uInt>(m_output.size());
      int rc = inflate(&m_stream, Z_SYNC_FLUSH);
      bool noInput = (rc == Z_BUF_ERROR) && (inSize == 0);
      if (((rc != Z_OK) && (rc != Z_STREAM_END) && !noInput) || (m_stream.avail_in != 0) || (m_stream.avail_out == 0))
         return false;
      *out = m_output.data();
      *outSize = m_output.size() - m_stream.avail_out;
      return true;
   }
};
}

StreamCompressor *StreamCompressor::create(OVCPStreamCompressionMethod method, bool compress, size_t maxBlockSize)
{
   if (method != OVCP_COMPRESSION_DEFLATE)
      return nullptr;
   auto compressor = new DeflateStreamCompressor(compress, maxBlockSize);
   if (!compressor->ready())
   {
      delete compressor;
      return nullptr;
   }
   return compressor;
}

size_t CompressStreamChunk(StreamCompressor *compressor, OVCPStreamCompressionMethod method, const uint8_t *data, size_t size,
                           uint8_t *out, size_t outSize)
{
   if ((size > STREAM_COMPRESSION_MAX_BLOCK) || (outSize < STREAM_CHUNK_HEADER_SIZE))
      return 0;
   size_t compressed = compressor->compress(data, size, out + STREAM_CHUNK_HEADER_SIZE, outSize - STREAM_CHUNK_HEADER_SIZE);
   if ((compressed == 0) && (size > 0))
      return 0;
   out[0] = static_cast<uint8_t>(method);
   out[1] = static_cast<uint8_t>(size >> 16);
   out[2] = static_cast<uint8_t>(size >> 8);
   out[3] = static_cast<uint8_t>(size);
   return STREAM_CHUNK_HEADER_SIZE + compressed;
}

bool DecompressStreamChunk(StreamCompressor **decompressor, const uint8_t *payload, size_t size, const uint8_t **data, size_t *dataSize)
{
   if (size < STREAM_CHUNK_HEADER_SIZE)
      return false;
   auto method = static_cast<OVCPStreamCompressionMethod>(payload[0]);
   if (*decompressor == nullptr)
      *decompressor = StreamCompressor::create(method, false, STREAM_COMPRESSION_MAX_BLOCK);
   if ((*decompressor == nullptr) || ((*decompressor)->method() != method))
      return false;
   size_t expected = (static_cast<size_t>(payload[1]) << 16) | (static_cast<size_t>(payload[2]) << 8) | payload[3];
   return (*decompressor)->decompress(payload + STREAM_CHUNK_HEADER_SIZE, size - STREAM_CHUNK_HEADER_SIZE, data, dataSize) &&
          (*dataSize == expected);
}
