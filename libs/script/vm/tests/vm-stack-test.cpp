// The VM's stacks keep their entries, their order and their count across
// the growth steps that move them, for pointer-sized entries and for
// records like the call frames.
#include <gtest/gtest.h>
#include <ovsl-stack.h>

namespace
{
struct Frame
{
   uint32_t address;
   void *first;
   void *second;
};

Frame FrameAt(int i)
{
   return Frame{static_cast<uint32_t>(i), nullptr, reinterpret_cast<void *>(static_cast<uintptr_t>(i) * 8)};
}

// Pushes enough entries to grow the stack several times, then reads them
// back from the top and from the bottom, takes some off and pushes again.
template <typename T, typename Make, typename Key> void CheckAcrossGrowth(Make make, Key key)
{
   OVSL_Stack<T> stack;
   EXPECT_TRUE(stack.isEmpty());
   const int count = 300;
   for (int i = 0; i < count; i++)
      stack.push(make(i));
   ASSERT_EQ(stack.size(), count);
   EXPECT_EQ(key(stack.peek()), count - 1);
   EXPECT_EQ(key(stack.pick(2)), count - 3);
   EXPECT_EQ(key(stack.at(0)), 0);
   const T *top = stack.top(3);
   EXPECT_EQ(key(top[0]), count - 3);
   EXPECT_EQ(key(top[2]), count - 1);

   stack.drop(100);
   ASSERT_EQ(stack.size(), count - 100);
   EXPECT_EQ(key(stack.pop()), count - 101);
   for (int i = 0; i < 200; i++)
      stack.push(make(1000 + i));
   ASSERT_EQ(stack.size(), count - 101 + 200);
   EXPECT_EQ(key(stack.peek()), 1199);
   EXPECT_EQ(key(stack.at(count - 102)), count - 102);
   EXPECT_EQ(key(stack.at(count - 101)), 1000);

   stack.clear();
   EXPECT_TRUE(stack.isEmpty());
   EXPECT_EQ(stack.size(), 0);
   stack.push(make(7));
   EXPECT_EQ(key(stack.pop()), 7);
}
} // namespace

TEST(VMStack, EntriesSurviveGrowth)
{
   CheckAcrossGrowth<intptr_t>([](int i) { return static_cast<intptr_t>(i); }, [](intptr_t entry) { return static_cast<int>(entry); });
   CheckAcrossGrowth<Frame>(FrameAt, [](const Frame &entry) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(entry.second), static_cast<uintptr_t>(entry.address) * 8);
      return static_cast<int>(entry.address);
   });
}
