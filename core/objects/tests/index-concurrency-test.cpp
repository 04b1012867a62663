// Readers racing a writer on the lock-free indexes. Run under
// ThreadSanitizer too: a reader that touches a copy the writer is changing,
// or an object dropped while a reader still uses it, shows there.
#include <ovcore-objects-hash-index.h>
#include <ovcore-objects-index.h>

#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
constexpr int READER_COUNT = 4;
constexpr uint32_t STABLE_OBJECTS = 500;
constexpr int WRITES = 2000;

std::shared_ptr<NetObj> MakeObject(uint32_t id, const uuid &guid = uuid::generate())
{
   return std::make_shared<TestObject>(id, L"object", OBJECT_GENERIC, guid);
}

// Starts readers that call read() until the writer is done; returns the
// number of failed checks the readers counted.
template <typename Reader, typename Writer> int RaceReadersAgainstWriter(Reader read, Writer write)
{
   std::atomic<bool> done{false};
   std::atomic<int> failures{0};
   std::vector<std::thread> readers;
   for (int i = 0; i < READER_COUNT; i++)
      readers.emplace_back(
          [&, i]
          {
             for (uint32_t n = i; !done.load(); n++)
                if (!read(n))
                   failures++;
          });
   write();
   done = true;
   for (auto &t : readers)
      t.join();
   return failures.load();
}
} // namespace

TEST(IndexConcurrencyTest, ObjectIndexReadersSeeEveryStableObjectWhileTheWriterChurns)
{
   ObjectIndex index;
   // Even IDs stay; odd IDs come and go.
   for (uint32_t id = 0; id < STABLE_OBJECTS * 2; id += 2)
      index.put(id, MakeObject(id));

   int failures = RaceReadersAgainstWriter(
       [&](uint32_t n)
       {
          uint32_t id = n % (STABLE_OBJECTS * 2);
          std::shared_ptr<NetObj> object = index.get(id);
          if (id % 2 == 0)
             return object != nullptr && object->getId() == id;
          return object == nullptr || object->getId() == id;
       },
       [&]
       {
          for (int i = 0; i < WRITES; i++)
          {
             uint32_t id = (i * 7 % STABLE_OBJECTS) * 2 + 1;
             if (i % 3 == 2)
                index.remove(id);
             else
                index.put(id, MakeObject(id)); // below maxKey: the sorting path
          }
       });
   EXPECT_EQ(0, failures);
   EXPECT_EQ(STABLE_OBJECTS, index.getObjects([](NetObj *object) { return object->getId() % 2 == 0; })->size());
}

TEST(IndexConcurrencyTest, ObjectIndexWalksSeeOneWholeStateOfEachChange)
{
   ObjectIndex index;
   for (uint32_t id = 1; id <= STABLE_OBJECTS; id++)
      index.put(id, MakeObject(id));

   // Walks see sorted keys, and either the stable count or one more.
   int failures = RaceReadersAgainstWriter(
       [&](uint32_t)
       {
          uint32_t previous = 0, count = 0;
          bool ordered = true;
          index.forEach(
              [&](NetObj *object)
              {
                 ordered = ordered && object->getId() > previous;
                 previous = object->getId();
                 count++;
                 return EnumerationCallbackResult::CONTINUE;
              });
          return ordered && (count == STABLE_OBJECTS || count == STABLE_OBJECTS + 1);
       },
       [&]
       {
          for (int i = 0; i < WRITES / 4; i++)
          {
             index.put(STABLE_OBJECTS + 1, MakeObject(STABLE_OBJECTS + 1));
             index.remove(STABLE_OBJECTS + 1);
          }
       });
   EXPECT_EQ(0, failures);
}

TEST(IndexConcurrencyTest, WriterReturnsOnlyAfterTheLastReaderOfTheOldCopyLeft)
{
   ObjectIndex index;
   index.put(1, MakeObject(1));
   std::atomic<bool> readerInside{false}, putReturned{false};
   bool putReturnedBeforeReaderLeft = true;

   std::thread reader(
       [&]
       {
          index.forEach(
              [&](NetObj *)
              {
                 readerInside = true;
                 // A reader started after the swap sees the new entry; until this
                 // reader leaves, the writer must still be waiting.
                 while (index.get(2) == nullptr)
                    std::this_thread::yield();
                 putReturnedBeforeReaderLeft = putReturned.load();
                 return EnumerationCallbackResult::STOP;
              });
       });
   while (!readerInside.load())
      std::this_thread::yield();
   index.put(2, MakeObject(2));
   putReturned = true;
   reader.join();
   EXPECT_FALSE(putReturnedBeforeReaderLeft);
}

TEST(IndexConcurrencyTest, HashIndexGetGivesTheOldOrTheNewObjectNeverAPartialOne)
{
   HashIndexBase index(sizeof(uuid_t));
   std::vector<uuid> guids;
   for (uint32_t id = 0; id < STABLE_OBJECTS; id++)
   {
      guids.push_back(uuid::generate());
      index.put(guids.back().getValue(), MakeObject(id, guids.back()));
   }

   int failures = RaceReadersAgainstWriter(
       [&](uint32_t n)
       {
          const uuid &guid = guids[n % STABLE_OBJECTS];
          std::shared_ptr<NetObj> object = index.get(guid.getValue());
          return object != nullptr && object->getGuid() == guid;
       },
       [&]
       {
          for (int i = 0; i < WRITES; i++)
          {
             const uuid &guid = guids[i % STABLE_OBJECTS];
             index.put(guid.getValue(), MakeObject(i, guid));
             uuid transient = uuid::generate();
             index.put(transient.getValue(), MakeObject(i, transient));
             index.remove(transient.getValue());
          }
       });
   EXPECT_EQ(0, failures);
   EXPECT_EQ(static_cast<int>(STABLE_OBJECTS), index.size());
}
