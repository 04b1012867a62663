// The ring buffer: bytes keep their order across wrap-around and growth, with large writes and
// small reads.
#include <ovringbuf.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string RingTake(RingBuffer &buffer, size_t size)
{
   std::string out(size, '\0');
   out.resize(buffer.read(reinterpret_cast<uint8_t *>(out.data()), size));
   return out;
}

void RingPut(RingBuffer &buffer, const std::string &data)
{
   buffer.write(reinterpret_cast<const uint8_t *>(data.data()), data.size());
}
} // namespace

// Bytes come out in the order they went in, whether the content wraps
// around the end of the block or the block grows while it is wrapped.
TEST(RingBufferTest, KeepsOrderAcrossWrapAndGrowth)
{
   RingBuffer buffer(8, 5);
   RingPut(buffer, "abcdef");
   EXPECT_EQ(RingTake(buffer, 4), "abcd");
   RingPut(buffer, "ghijk"); // wraps: "ef" at the end, "ghijk" partly at the start
   EXPECT_EQ(buffer.size(), 7u);
   RingPut(buffer, "lmnopqr"); // grows while wrapped
   EXPECT_EQ(RingTake(buffer, 3), "efg");
   EXPECT_EQ(RingTake(buffer, 100), "hijklmnopqr");
   EXPECT_TRUE(buffer.isEmpty());
   EXPECT_EQ(RingTake(buffer, 5), "");
}

TEST(RingBufferTest, LargeWritesAndSmallReads)
{
   RingBuffer buffer(16, 16);
   std::string expected;
   for (int round = 0; round < 50; round++)
   {
      std::string chunk(37 + round, static_cast<char>('A' + round % 26));
      RingPut(buffer, chunk);
      expected += chunk;
      std::string taken = RingTake(buffer, 29);
      EXPECT_EQ(taken, expected.substr(0, 29));
      expected.erase(0, taken.size());
      ASSERT_EQ(buffer.size(), expected.size());
   }
   EXPECT_EQ(RingTake(buffer, expected.size()), expected);
}
