// Object queues: order, records put in front, ownership, the end marker and shutdown mode,
// batch gets and puts, and a gathering reader fed by many producers.
#include <gtest/gtest.h>
#include "ovqueue.h"
#include "ovthread.h"

#include <atomic>
#include <vector>
#include <memory>

// Exercises object queues with records that count themselves, so that ownership can be checked as
// a number: the constructor raises a shared counter and the destructor lowers it. Tests put raw
// pointers in, and whoever takes a record out deletes it, while an owning queue deletes what is
// still inside when it goes. The counter spans the whole process, so the test that compares it
// with exact numbers depends on other tests leaving no record behind. Consumers compare each
// pointer with the stop marker before they use it, because the marker is neither read nor deleted.
struct Record
{
   // Atomic because producer threads create records while a consumer thread deletes others.
   static std::atomic<int> live;
   int value;
   explicit Record(int v) : value(v) { live++; }
   ~Record() { live--; }
};
std::atomic<int> Record::live{0};

TEST(ObjectQueue, KeepsOrderAndReturnsNullWhenEmpty)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   EXPECT_EQ(queue.get(), nullptr);
   EXPECT_EQ(queue.getOrBlock(10), nullptr); // time-out
   for (int i = 0; i < 100; i++)
      queue.put(new Record(i));
   // A null put is dropped: after 101 puts the size is still 100, so a null from get() can only
   // mean an empty queue.
   queue.put(nullptr);
   EXPECT_EQ(queue.size(), 100u);
   for (int i = 0; i < 100; i++)
   {
      Record *r = queue.getOrBlock(0);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->value, i);
      delete r;
   }
   EXPECT_TRUE(queue.isEmpty());
}

TEST(ObjectQueue, ARecordPutInFrontIsReadFirst)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   queue.put(new Record(1));
   queue.put(new Record(2));
   queue.putFront(new Record(0));
   for (int i = 0; i < 3; i++)
   {
      // The smart pointer frees the record even when the assertion below leaves the test early.
      std::unique_ptr<Record> r(queue.get());
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->value, i);
   }
}

TEST(ObjectQueue, OwningQueueDeletesWhatIsLeftButNotTheMarker)
{
   {
      ObjectQueue<Record> queue(16, Ownership::True);
      queue.put(new Record(1));
      // The marker lies between two records, so the destructor has to step over it and still
      // delete the record behind it.
      queue.putStopMarker();
      queue.put(new Record(2));
      EXPECT_EQ(Record::live, 2);
   }
   EXPECT_EQ(Record::live, 0);

   // This record lives on the stack, so a queue that deleted it would corrupt memory; the count of
   // 1 is this record, still alive after its queue is gone.
   Record kept(3);
   {
      ObjectQueue<Record> queue(16, Ownership::False);
      queue.put(&kept);
   }
   EXPECT_EQ(Record::live, 1);
}

TEST(ObjectQueue, ConsumerStopsAtMarkerAfterEveryRecord)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   std::atomic<int> sum{0};
   THREAD consumer = ThreadCreateEx([&] {
      while (true)
      {
         // Called without a time-out, so the loop has no null check and relies on getting either a
         // record or the marker.
         Record *r = queue.getOrBlock();
         if (r == ObjectQueue<Record>::stopMarker())
            break;
         sum += r->value;
         delete r;
      }
   });
   for (int i = 1; i <= 1000; i++)
      queue.put(new Record(i));
   // Queued last, so all 1000 records are read before it; they add up to 1000 * 1001 / 2 = 500500.
   queue.putStopMarker();
   ASSERT_TRUE(ThreadJoin(consumer));
   EXPECT_EQ(sum, 500500);
}

TEST(ObjectQueue, ShutdownModeReleasesWaitingReaders)
{
   ObjectQueue<Record> queue;
   std::atomic<int> released{0};
   THREAD readers[3];
   for (THREAD &t : readers)
      t = ThreadCreateEx([&] {
         if (queue.getOrBlock() == ObjectQueue<Record>::stopMarker())
            released++;
      });
   // May run before or after a reader starts to wait, and both must end with the marker. One
   // queued marker would serve one reader, while the mode answers all three.
   queue.setShutdownMode();
   for (THREAD t : readers)
      ThreadJoin(t);
   EXPECT_EQ(released, 3);
   // In shutdown mode even the non-blocking get() on an empty queue returns the marker instead of
   // null.
   EXPECT_EQ(queue.get(), ObjectQueue<Record>::stopMarker());
}

TEST(SharedObjectQueue, EndMarkerIsEmptyPointerInShutdownMode)
{
   SharedObjectQueue<int> queue;
   queue.put(std::make_shared<int>(7));
   queue.setShutdownMode();
   auto first = queue.getOrBlock();
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(*first, 7); // records before shutdown are still delivered
   EXPECT_EQ(queue.getOrBlock(), nullptr);
}

TEST(ObjectQueue, GetAllTakesUpToMaxOrToTheMarkerInOrder)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   std::vector<Record *> out;
   // True is returned only when the marker ended the batch; a time-out and a full batch both give
   // false.
   EXPECT_FALSE(queue.getAll(out, 10, 0, 10)); // time-out
   EXPECT_TRUE(out.empty());

   for (int i = 0; i < 5; i++)
      queue.put(new Record(i));
   queue.putStopMarker();
   queue.put(new Record(5));
   // Batches are appended to the vector: this one takes 0, 1 and 2, the next adds 3 and 4 and
   // consumes the marker, and record 5 stays.
   EXPECT_FALSE(queue.getAll(out, 3, 0, 0));
   ASSERT_EQ(out.size(), 3u);
   EXPECT_TRUE(queue.getAll(out, 10, 0, 0)) << "the marker ends the batch";
   ASSERT_EQ(out.size(), 5u);
   for (int i = 0; i < 5; i++)
      EXPECT_EQ(out[i]->value, i);
   EXPECT_EQ(queue.size(), 1u) << "what follows the marker stays queued";
   for (Record *r : out)
      delete r;

   out.clear();
   // Drops record 5, so that the next call finds only the shutdown mode and no record to deliver.
   queue.clear();
   queue.setShutdownMode();
   EXPECT_TRUE(queue.getAll(out, 10, 0, UINT32_MAX));
   EXPECT_TRUE(out.empty());
}

// A consumer that shares its queue stops at the record that ends its take
// and leaves the rest to the next take; it is shown the records it takes
// while the queue's size still counts them.
TEST(ObjectQueue, GetAllUntilLeavesWhatFollowsTheEndingRecord)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   auto endsAtTen = [](const Record *r) { return r->value == 10; };
   std::vector<Record *> out;
   size_t shown = 0;
   auto taken = [&](Record *const *records, size_t count)
   {
      EXPECT_GE(queue.size(), count);
      // The vector already holds the new records when the callback runs, so its last count entries
      // are the ones being shown.
      EXPECT_EQ(records[0], out[out.size() - count]);
      shown += count;
   };
   EXPECT_FALSE(queue.getAllUntil(out, 10, 10, endsAtTen, taken)); // time-out
   for (int value : {1, 2, 10, 3, 10})
      queue.put(new Record(value));
   queue.putStopMarker();
   queue.put(new Record(4));
   // From 1, 2, 10, 3, 10, marker, 4 this takes 1, 2, 10. The next call takes 3 because max is 1,
   // the third takes 10, and the last takes the marker alone, which is not shown to the callback.
   EXPECT_FALSE(queue.getAllUntil(out, 10, 0, endsAtTen, taken));
   ASSERT_EQ(out.size(), 3u);
   EXPECT_EQ(out.back()->value, 10);
   EXPECT_FALSE(queue.getAllUntil(out, 1, 0, endsAtTen, taken)) << "up to max";
   EXPECT_FALSE(queue.getAllUntil(out, 10, 0, endsAtTen, taken));
   ASSERT_EQ(out.size(), 5u);
   EXPECT_TRUE(queue.getAllUntil(out, 10, 0, endsAtTen, taken)) << "then the marker";
   EXPECT_EQ(out.size(), 5u);
   EXPECT_EQ(shown, 5u);
   EXPECT_EQ(queue.size(), 1u);
   for (Record *r : out)
      delete r;
}

// A batch is taken as one range: a marker that is the last record the
// batch may take ends it, one right behind it stays for the next batch.
TEST(ObjectQueue, GetAllTakesTheMarkerOnlyWithinMax)
{
   struct Case
   {
      size_t recordsBeforeMarker;
      size_t max;
      bool stopped;
      size_t taken;
   };
   // The marker uses up one place of max: two records and the marker fit in 3, but three records
   // fill it and the marker stays queued, hence the size of 1.
   for (const Case &c : {Case{2, 3, true, 2}, Case{3, 3, false, 3}, Case{0, 1, true, 0}})
   {
      ObjectQueue<Record> queue(16, Ownership::True);
      for (size_t i = 0; i < c.recordsBeforeMarker; i++)
         queue.put(new Record(static_cast<int>(i)));
      queue.putStopMarker();
      std::vector<Record *> out;
      EXPECT_EQ(queue.getAll(out, c.max, 0, 0), c.stopped) << c.recordsBeforeMarker << " before the marker, max " << c.max;
      EXPECT_EQ(out.size(), c.taken);
      EXPECT_EQ(queue.size(), c.stopped ? 0u : 1u);
      for (Record *r : out)
         delete r;
   }
}

// The size is what readers of a busy queue see without its lock.
TEST(ObjectQueue, PutAllQueuesBehindWhatIsThereAndCountsIt)
{
   ObjectQueue<Record> queue(16, Ownership::True);
   queue.put(new Record(0));
   // The null in the list is skipped, not queued, so one record plus this list makes three.
   queue.putAll({new Record(1), nullptr, new Record(2)});
   EXPECT_EQ(queue.size(), 3u);
   std::vector<Record *> out;
   EXPECT_FALSE(queue.getAll(out, 10, 0, 0));
   ASSERT_EQ(out.size(), 3u);
   for (int i = 0; i < 3; i++)
      EXPECT_EQ(out[i]->value, i);
   EXPECT_TRUE(queue.isEmpty());
   for (Record *r : out)
      delete r;
}

// Puts do not wake a reader that lets the queue fill; every record must
// still reach it, whether it gathers or waits when they come.
TEST(ObjectQueue, AGatheringReaderGetsEveryRecordFromManyProducers)
{
   for (uint32_t gatherMs : {0u, 1u, 20u})
   {
      ObjectQueue<Record> queue(16, Ownership::True);
      std::atomic<long> sum{0};
      THREAD consumer = ThreadCreateEx([&] {
         std::vector<Record *> batch;
         bool stopped = false;
         while (!stopped)
         {
            // The marker can arrive together with the last records, so the batch is processed
            // before the loop tests the flag.
            stopped = queue.getAll(batch, 64, gatherMs, UINT32_MAX);
            for (Record *r : batch)
            {
               sum += r->value;
               delete r;
            }
            batch.clear();
         }
      });
      THREAD producers[4];
      for (int p = 0; p < 4; p++)
         producers[p] = ThreadCreateEx([&queue, p] {
            for (int i = 1; i <= 2500; i++)
            {
               // Each producer has its own block of 2500 values, so together they put 1 to 10000
               // once each: 10000 * 10001 / 2 = 50005000. A lost or repeated record would change
               // the sum.
               queue.put(new Record(p * 2500 + i));
               // The pauses give the reader a chance to empty the queue and wait again, so records
               // meet it both gathering and waiting.
               if (i % 500 == 0)
                  ThreadSleepMs(2);
            }
         });
      for (THREAD t : producers)
         ThreadJoin(t);
      // Put only after the producers are joined; any earlier, records could land behind the marker
      // and never be read.
      queue.putStopMarker();
      ASSERT_TRUE(ThreadJoin(consumer));
      EXPECT_EQ(sum, 50005000L) << "gathering for " << gatherMs << " ms";
   }
}
