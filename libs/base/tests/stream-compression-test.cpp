// Stream compression: chunks of one stream round trip in order, methods without a codec, empty
// and malformed chunks, and a method that cannot change within a stream.
#include <gtest/gtest.h>
#include <ovrandom.h>
#include <ovstreamcomp.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Bytes(const std::string &text)
{
   return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> RandomBytes(size_t size)
{
   std::vector<uint8_t> data(size);
   GenerateRandomBytes(data.data(), size);
   return data;
}

std::vector<uint8_t> CompressChunk(StreamCompressor *compressor, const std::vector<uint8_t> &data)
{
   std::vector<uint8_t> out(STREAM_CHUNK_HEADER_SIZE + compressor->compressBufferSize(data.size()));
   size_t size = CompressStreamChunk(compressor, OVCP_COMPRESSION_DEFLATE, data.data(), data.size(), out.data(), out.size());
   out.resize(size);
   return out;
}

struct ChunkReader
{
   StreamCompressor *decompressor = nullptr;
   ~ChunkReader() { delete decompressor; }

   bool read(const std::vector<uint8_t> &chunk, std::vector<uint8_t> *data)
   {
      const uint8_t *out;
      size_t size;
      if (!DecompressStreamChunk(&decompressor, chunk.data(), chunk.size(), &out, &size))
         return false;
      data->assign(out, out + size);
      return true;
   }
};
}

// Chunks share one stream: later chunks refer back to earlier ones, so each
// must come out whole and in order, whatever its content.
TEST(StreamCompression, ChunksOfOneStreamRoundTripInOrder)
{
   std::unique_ptr<StreamCompressor> compressor(StreamCompressor::create(OVCP_COMPRESSION_DEFLATE, true, STREAM_COMPRESSION_MAX_BLOCK));
   ASSERT_NE(compressor, nullptr);
   std::vector<std::vector<uint8_t>> chunks = {
      Bytes(std::string(20000, 'a')), Bytes(""), RandomBytes(STREAM_COMPRESSION_MAX_BLOCK), Bytes(std::string(20000, 'a')), Bytes("tail"),
   };
   ChunkReader reader;
   for (size_t i = 0; i < chunks.size(); i++)
   {
      std::vector<uint8_t> chunk = CompressChunk(compressor.get(), chunks[i]);
      ASSERT_GE(chunk.size(), STREAM_CHUNK_HEADER_SIZE) << i;
      EXPECT_EQ(chunk[0], OVCP_COMPRESSION_DEFLATE);
      EXPECT_EQ((chunk[1] << 16) | (chunk[2] << 8) | chunk[3], static_cast<int>(chunks[i].size())) << i;
      std::vector<uint8_t> data;
      ASSERT_TRUE(reader.read(chunk, &data)) << i;
      EXPECT_EQ(data, chunks[i]) << i;
   }
   EXPECT_LT(CompressChunk(compressor.get(), Bytes(std::string(20000, 'b'))).size(), 1000u);
}

TEST(StreamCompression, MethodsWithoutCodecHaveNoCompressor)
{
   for (auto method : {OVCP_COMPRESSION_NONE, OVCP_COMPRESSION_LZ4})
   {
      EXPECT_EQ(StreamCompressor::create(method, true, STREAM_COMPRESSION_MAX_BLOCK), nullptr) << method;
      EXPECT_EQ(StreamCompressor::create(method, false, STREAM_COMPRESSION_MAX_BLOCK), nullptr) << method;
   }
}

// A chunk of nothing but its header holds no data: the header bytes must
// never pass for file content.
TEST(StreamCompression, HeaderOnlyChunkIsEmpty)
{
   ChunkReader reader;
   std::vector<uint8_t> data = {1, 2, 3};
   ASSERT_TRUE(reader.read({OVCP_COMPRESSION_DEFLATE, 0, 0, 0}, &data));
   EXPECT_TRUE(data.empty());
}

TEST(StreamCompression, MalformedChunksAreRefused)
{
   std::unique_ptr<StreamCompressor> compressor(StreamCompressor::create(OVCP_COMPRESSION_DEFLATE, true, STREAM_COMPRESSION_MAX_BLOCK));
   std::vector<uint8_t> good = CompressChunk(compressor.get(), Bytes(std::string(100, 'x')));

   std::vector<uint8_t> wrongLength = good;
   wrongLength[3]++;
   std::vector<uint8_t> lz4 = good;
   lz4[0] = OVCP_COMPRESSION_LZ4;
   std::vector<uint8_t> corrupt = {OVCP_COMPRESSION_DEFLATE, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF};
   std::vector<uint8_t> truncated(good.begin(), good.begin() + 3);

   // More output than a receiver's block, whatever the header claims.
   std::unique_ptr<StreamCompressor> unbounded(StreamCompressor::create(OVCP_COMPRESSION_DEFLATE, true, STREAM_COMPRESSION_MAX_BLOCK));
   std::vector<uint8_t> big(STREAM_COMPRESSION_MAX_BLOCK + 1, 'z');
   std::vector<uint8_t> oversized(STREAM_CHUNK_HEADER_SIZE + unbounded->compressBufferSize(big.size()));
   oversized.resize(STREAM_CHUNK_HEADER_SIZE + unbounded->compress(big.data(), big.size(), oversized.data() + STREAM_CHUNK_HEADER_SIZE,
                                                                   oversized.size() - STREAM_CHUNK_HEADER_SIZE));
   oversized[0] = OVCP_COMPRESSION_DEFLATE;
   oversized[1] = 0;
   oversized[2] = 0x80;
   oversized[3] = 0x01;

   struct
   {
      const char *name;
      std::vector<uint8_t> chunk;
   } cases[] = {
      {"length differs from header", wrongLength},
      {"method without codec", lz4},
      {"not deflate data", corrupt},
      {"shorter than header", truncated},
      {"beyond the block size", oversized},
   };
   for (const auto &c : cases)
   {
      ChunkReader reader;
      std::vector<uint8_t> data;
      EXPECT_FALSE(reader.read(c.chunk, &data)) << c.name;
   }

   EXPECT_EQ(CompressStreamChunk(compressor.get(), OVCP_COMPRESSION_DEFLATE, big.data(), big.size(), oversized.data(), oversized.size()), 0u);
}

TEST(StreamCompression, MethodCannotChangeWithinStream)
{
   std::unique_ptr<StreamCompressor> compressor(StreamCompressor::create(OVCP_COMPRESSION_DEFLATE, true, STREAM_COMPRESSION_MAX_BLOCK));
   ChunkReader reader;
   std::vector<uint8_t> data;
   ASSERT_TRUE(reader.read(CompressChunk(compressor.get(), Bytes("first")), &data));
   std::vector<uint8_t> second = CompressChunk(compressor.get(), Bytes("second"));
   second[0] = OVCP_COMPRESSION_LZ4;
   EXPECT_FALSE(reader.read(second, &data));
}
