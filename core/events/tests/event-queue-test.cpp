// The global event queue without a database: many threads posting at once
// while a reader takes batches, stop markers among the events, and a
// reader asleep on an empty queue.
#include "ovcore-events-queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t SOURCE_ID = 7;

// The poster in the source field, its sequence in the DCI field.
Event *NumberedEvent(uint32_t poster, uint32_t sequence)
{
   Event *event = new Event();
   event->setSource(SOURCE_ID, nullptr);
   event->setDciId(poster * 1000000 + sequence);
   return event;
}

void TakeAll(EventQueue &queue, std::vector<std::unique_ptr<Event>> &events)
{
   std::vector<Event *> batch;
   while (!queue.isEmpty())
      queue.getAll(batch, 64, 0, 0);
   for (Event *event : batch)
      events.emplace_back(event);
}
} // namespace

// The reader runs while the posters do, so it meets posts between their
// two steps and batches that end on them.
TEST(EventQueueTest, EventsOfManyPostersArriveOnceEachInEachPostersOrder)
{
   constexpr uint32_t POSTERS = 8;
   constexpr uint32_t EVENTS_PER_POSTER = 20000;
   EventQueue queue;
   std::atomic<uint32_t> postersDone{0};
   std::vector<std::thread> posters;
   for (uint32_t p = 0; p < POSTERS; p++)
      posters.emplace_back(
          [&, p]
          {
             for (uint32_t i = 0; i < EVENTS_PER_POSTER; i++)
                queue.put(NumberedEvent(p, i));
             postersDone++;
          });
   std::vector<std::unique_ptr<Event>> events;
   std::vector<Event *> batch;
   while ((postersDone < POSTERS) || !queue.isEmpty())
   {
      batch.clear();
      queue.getAll(batch, 256, 0, 1);
      for (Event *event : batch)
         events.emplace_back(event);
      if (Event *single = queue.get())
         events.emplace_back(single);
   }
   for (std::thread &poster : posters)
      poster.join();
   TakeAll(queue, events);

   ASSERT_EQ(events.size(), POSTERS * EVENTS_PER_POSTER);
   std::map<uint32_t, uint32_t> nextByPoster;
   for (const std::unique_ptr<Event> &event : events)
   {
      uint32_t poster = event->getDciId() / 1000000, sequence = event->getDciId() % 1000000;
      ASSERT_EQ(sequence, nextByPoster[poster]) << "poster " << poster;
      nextByPoster[poster]++;
   }
   EXPECT_EQ(queue.size(), 0u);
   EXPECT_EQ(queue.get(), nullptr);
}

TEST(EventQueueTest, AStopMarkerEndsABatchAndWhatFollowsItStaysQueued)
{
   EventQueue queue;
   queue.put(NumberedEvent(0, 0));
   queue.put(NumberedEvent(0, 1));
   queue.putStopMarker();
   queue.put(NumberedEvent(0, 2));
   queue.putStopMarker();
   EXPECT_EQ(queue.size(), 5u);

   std::vector<Event *> batch;
   EXPECT_TRUE(queue.getAll(batch, 256, 0, 0));
   ASSERT_EQ(batch.size(), 2u);
   EXPECT_EQ(batch[0]->getDciId(), 0u);
   EXPECT_EQ(batch[1]->getDciId(), 1u);
   EXPECT_EQ(queue.size(), 2u);
   std::unique_ptr<Event> third(queue.get());
   ASSERT_NE(third, nullptr);
   EXPECT_EQ(third->getDciId(), 2u);
   EXPECT_EQ(queue.get(), EventQueue::stopMarker());
   EXPECT_EQ(queue.get(), nullptr);
   for (Event *event : batch)
      delete event;
}

TEST(EventQueueTest, ABatchTakesAtMostItsMaximumAndTheRestWaitsInOrder)
{
   EventQueue queue;
   for (uint32_t i = 0; i < 5; i++)
      queue.put(NumberedEvent(0, i));
   std::vector<std::unique_ptr<Event>> events;
   std::vector<Event *> batch;
   EXPECT_FALSE(queue.getAll(batch, 3, 0, 0));
   EXPECT_EQ(batch.size(), 3u);
   EXPECT_EQ(queue.size(), 2u);
   EXPECT_FALSE(queue.getAll(batch, 3, 0, 0));
   ASSERT_EQ(batch.size(), 5u);
   for (uint32_t i = 0; i < 5; i++)
      EXPECT_EQ(batch[i]->getDciId(), i);
   for (Event *event : batch)
      delete event;
}

TEST(EventQueueTest, ASleepingReaderWakesForAPostAndAnEmptyWaitTimesOut)
{
   EventQueue queue;
   std::vector<Event *> batch;
   EXPECT_FALSE(queue.getAll(batch, 256, 1, 0));
   EXPECT_TRUE(batch.empty());
   EXPECT_EQ(queue.getOrBlock(1), nullptr);

   std::unique_ptr<Event> woken;
   std::thread reader([&] { woken.reset(queue.getOrBlock()); });
   // Whether the post comes before the reader sleeps or after, it must be
   // taken; the pause lets it come after, the harder case.
   std::this_thread::sleep_for(std::chrono::milliseconds(20));
   queue.put(NumberedEvent(0, 42));
   reader.join();
   ASSERT_NE(woken, nullptr);
   EXPECT_EQ(woken->getDciId(), 42u);
}

// A processing thread posts events of its own while it reads the queue.
TEST(EventQueueTest, AnEventPostedWhileConsumingComesAfterThoseQueuedBeforeIt)
{
   EventQueue queue;
   for (uint32_t i = 0; i < 3; i++)
      queue.put(NumberedEvent(0, i));
   std::vector<std::unique_ptr<Event>> events;
   auto handle = [&](Event *event)
   {
      if (event->getDciId() == 0)
         queue.put(NumberedEvent(0, 3));
      events.emplace_back(event);
   };
   while (!queue.isEmpty())
      queue.consume(256, 0, 0, handle);
   ASSERT_EQ(events.size(), 4u);
   for (uint32_t i = 0; i < 4; i++)
      EXPECT_EQ(events[i]->getDciId(), i);
}

// Left queued, the events go with the queue, and clear deletes them at
// once; the leak checker of the sanitizer build sees any that stay.
TEST(EventQueueTest, ClearAndTheQueuesEndDeleteWhatIsQueued)
{
   auto queue = std::make_unique<EventQueue>();
   queue->put(NumberedEvent(0, 0));
   queue->putStopMarker();
   queue->clear();
   EXPECT_EQ(queue->size(), 0u);
   EXPECT_EQ(queue->get(), nullptr);
   queue->put(NumberedEvent(0, 1));
   queue->putStopMarker();
   queue.reset();
}
