// Readers of an index in a module: a thread that entered a copy of the index
// in the core and left it in the module must leave nothing behind that keeps
// the next writer waiting.
#include "module-index-reads.h"
#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{
// Whether a put on the index returns within the bound. It runs on a thread
// of its own so that a writer left waiting fails the test instead of hanging
// it; that thread then keeps the index, which is never deleted.
bool WriterGetsThrough(ObjectIndex *index, uint32_t id)
{
   std::promise<void> written;
   std::future<void> done = written.get_future();
   std::thread writer(
       [index, id](std::promise<void> finished)
       {
          index->put(id, std::make_shared<TestObject>(id, L"written"));
          finished.set_value();
       },
       std::move(written));
   if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
   {
      writer.detach();
      return false;
   }
   writer.join();
   return true;
}
} // namespace

TEST(IndexModuleReaderTest, EveryReadInAModuleLetsTheNextWriterThrough)
{
   struct Case
   {
      ModuleIndexRead read;
      const char *name;
      int seen;
   };
   const Case cases[] = {
       {ModuleIndexRead::GET, "get", 1},           {ModuleIndexRead::READ_VALUE, "readValue", 1},
       {ModuleIndexRead::FIND, "find", 1},         {ModuleIndexRead::FIND_ALL, "findAll", 3},
       {ModuleIndexRead::FOR_EACH, "forEach", 3}, {ModuleIndexRead::GET_ALL, "getAll", 3},
   };
   for (const Case &c : cases)
   {
      auto index = new ObjectIndex;
      for (uint32_t id = 1; id <= 3; id++)
         index->put(id, std::make_shared<TestObject>(id, L"object"));
      // Each reading thread comes after one that reads in the core only, so
      // that the stripes of the core's reader counts are handed out faster
      // than a module could hand out stripes of its own: the reading threads
      // would then get one stripe in the core and another in the module.
      for (int round = 0; round < 2; round++)
      {
         std::thread([index] { index->getObjects(); }).join();
         std::thread([index, &c] { EXPECT_EQ(c.seen, ReadIndexInModule(*index, c.read, 2)) << c.name; }).join();
      }
      bool through = WriterGetsThrough(index, 4);
      EXPECT_TRUE(through) << c.name << " left a reader behind";
      if (through)
         delete index;
   }
}
