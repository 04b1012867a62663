// Objects linked, moved, deleted and relinked from many threads end with consistent parent and
// child lists, and attribute propagation racing unlinking and deletion never deadlocks.
#include "test-object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

namespace
{
// Races attribute propagation against link changes on a shared forest, then checks the result once
// the threads are done. TreeObject opens up the link lists and offers a detach that locks as
// deletion does. Two threads set and delete attributes from above, one moves leaves, one detaches
// and relinks middles, and a reader walks the objects until told to stop. The main thread waits
// with a time limit, joins, and then compares parent and child lists from both ends. A last
// attribute set on the roots shows that propagation still follows the links that remain.
class TreeObject : public NObject
{
 public:
   explicit TreeObject(uint32_t objectId) { id = objectId; }

   std::vector<std::shared_ptr<NObject>> parents() const { return parentListSnapshot(); }
   std::vector<std::shared_ptr<NObject>> children() const { return childListSnapshot(); }

   // What deletion does to the links: children released from a snapshot,
   // then the own parent list held for writing while every parent drops
   // this object from its child list.
   void detach()
   {
      // The snapshot is taken before the list is cleared and keeps the children alive, so each can
      // be called after the child list lock is released.
      std::vector<std::shared_ptr<NObject>> children = childListSnapshot();
      childListLock.writeLock();
      childList.clear();
      childListLock.unlock();
      for (const std::shared_ptr<NObject> &child : children)
         child->deleteParentReference(id);

      // The lock order here is this object's parent list first, then a parent's child list. Code
      // that held a child list while waiting for a child's parent list would take them in the
      // opposite order, and the two threads could block each other.
      parentListLock.writeLock();
      for (const std::shared_ptr<NObject> &parent : parentList)
         parent->deleteChildReference(id);
      // The references move into a local that lives until the method returns, so they are dropped
      // after the parent list is unlocked.
      std::vector<std::shared_ptr<NObject>> released = parentList.take();
      parentListLock.unlock();
   }
};

const wchar_t *const NAMES[] = {L"a", L"b", L"c", L"d"};
const int ROUNDS = 3000;

// Three roots; middles 0-2 keep their roots and their leaves move between
// them; middles 3-5 and their leaves are deleted and linked again. Each
// thread that changes links owns its links, so the lists end consistent.
struct Forest
{
   std::vector<std::shared_ptr<TreeObject>> roots, middles, movingLeaves, deletedLeaves;

   Forest()
   {
      for (uint32_t i = 0; i < 3; i++)
         roots.push_back(std::make_shared<TreeObject>(1 + i));
      // Middles get ids 11 to 16 and leaves 101 to 112 and 201 to 212. Ids up to 3 belong to roots
      // alone, which the final check uses to recognise them.
      for (uint32_t i = 0; i < 6; i++)
         middles.push_back(std::make_shared<TreeObject>(11 + i));
      for (uint32_t i = 0; i < 12; i++)
      {
         movingLeaves.push_back(std::make_shared<TreeObject>(101 + i));
         deletedLeaves.push_back(std::make_shared<TreeObject>(201 + i));
      }
      for (int m = 0; m < 6; m++)
         linkMiddle(m);
      for (int i = 0; i < 12; i++)
      {
         // Every moving leaf starts under two middles: leaf 4 is linked under middles 1 and 2.
         Link(middles[i % 3], movingLeaves[i]);
         Link(middles[(i + 1) % 3], movingLeaves[i]);
      }
      for (int m = 3; m < 6; m++)
         linkDeletedLeaves(m);
   }

   void linkMiddle(int m)
   {
      // Each middle hangs under two roots; middle 5 goes under roots 2 and 0.
      Link(roots[m % 3], middles[m]);
      Link(roots[(m + 1) % 3], middles[m]);
   }

   void linkDeletedLeaves(int m)
   {
      // Applies the same two-parent pattern to middles 3 to 5, seen from the middle. For m = 4 it
      // takes the leaves whose index leaves remainder 1 or 0 when divided by 3, eight of the
      // twelve.
      for (int i = 0; i < 12; i++)
         if (i % 3 == m - 3 || (i + 1) % 3 == m - 3)
            Link(middles[m], deletedLeaves[i]);
   }

   std::vector<std::shared_ptr<TreeObject>> all() const
   {
      std::vector<std::shared_ptr<TreeObject>> objects = roots;
      objects.insert(objects.end(), middles.begin(), middles.end());
      objects.insert(objects.end(), movingLeaves.begin(), movingLeaves.end());
      objects.insert(objects.end(), deletedLeaves.begin(), deletedLeaves.end());
      return objects;
   }
};

void Propagate(Forest &forest, unsigned seed)
{
   std::mt19937 rng(seed);
   for (int i = 0; i < ROUNDS; i++)
   {
      const wchar_t *attrName = NAMES[rng() % 4];
      // About one change in four starts at a middle, so redefinitions arise between the roots and
      // the leaves; the others start at a root.
      NObject *target = (rng() % 4 == 0) ? forest.middles[rng() % 6].get() : forest.roots[rng() % 3].get();
      switch (rng() % 4)
      {
         // Two of the four outcomes set an inheritable value, against one that clears inheritance
         // and one that deletes. The round number serves as text so that successive sets differ.
         case 0:
         case 1:
            target->setCustomAttribute(attrName, String::toString(static_cast<int32_t>(i)), 0, StateChange::SET);
            break;
         case 2:
            target->setCustomAttribute(attrName, L"plain", 0, StateChange::CLEAR);
            break;
         default:
            target->deleteCustomAttribute(attrName);
            break;
      }
   }
}

// The leaf need not be under "from" and may already be under "to", so absent unlinks and duplicate
// links are exercised too. A leaf can also end with no parent at all.
void MoveLeaves(Forest &forest, unsigned seed)
{
   std::mt19937 rng(seed);
   for (int i = 0; i < ROUNDS; i++)
   {
      const std::shared_ptr<TreeObject> &leaf = forest.movingLeaves[rng() % 12];
      const std::shared_ptr<TreeObject> &from = forest.middles[rng() % 3];
      const std::shared_ptr<TreeObject> &to = forest.middles[rng() % 3];
      Unlink(from, leaf);
      Link(to, leaf);
   }
}

void DeleteAndRelink(Forest &forest, unsigned seed)
{
   std::mt19937 rng(seed);
   for (int i = 0; i < ROUNDS; i++)
   {
      int m = 3 + static_cast<int>(rng() % 3);
      // Detach drops the links on both sides of the middle, and the two calls after it restore the
      // same set. Every round thus ends with the middle fully linked, though at new places in its
      // parents' lists.
      forest.middles[m]->detach();
      forest.linkMiddle(m);
      forest.linkDeletedLeaves(m);
   }
}

void Read(Forest &forest, unsigned seed, const std::atomic<bool> &stop)
{
   std::mt19937 rng(seed);
   std::vector<std::shared_ptr<TreeObject>> objects = forest.all();
   while (!stop)
   {
      const std::shared_ptr<TreeObject> &o = objects[rng() % objects.size()];
      o->isParent(1 + rng() % 3);
      o->getCustomAttributeFromParent(NAMES[rng() % 4]);
      // The returned map belongs to the caller and has to be deleted.
      delete o->getCustomAttributes(nullptr, nullptr);
   }
}
} // namespace

// Parents propagate attributes while children are moved, and deleted the way
// deletion unlinks them (own parent list held while each parent drops the
// child). Propagating down a child list while holding it would deadlock here.
TEST(ObjectConcurrency, PropagationRacesUnlinkingAndDeletionWithoutDeadlock)
{
   Forest forest;
   std::atomic<bool> stopReading{false};
   std::mutex doneLock;
   std::condition_variable doneSignal;
   // Counts the threads that end by themselves. The reader is left out, since it runs until
   // stopReading is set.
   int running = 4;
   auto finished = [&] {
      std::lock_guard<std::mutex> guard(doneLock);
      running--;
      doneSignal.notify_all();
   };

   std::vector<std::thread> threads;
   threads.emplace_back([&] { Propagate(forest, 1); finished(); });
   threads.emplace_back([&] { Propagate(forest, 2); finished(); });
   threads.emplace_back([&] { MoveLeaves(forest, 3); finished(); });
   threads.emplace_back([&] { DeleteAndRelink(forest, 4); finished(); });
   threads.emplace_back([&] { Read(forest, 5, stopReading); });

   {
      std::unique_lock<std::mutex> guard(doneLock);
      if (!doneSignal.wait_for(guard, std::chrono::minutes(3), [&] { return running == 0; }))
      {
         ADD_FAILURE() << "threads still running after three minutes: deadlock";
         // A blocked thread cannot be joined, and destroying a joinable std::thread would
         // terminate the program. The process therefore leaves at once, without running
         // destructors.
         std::_Exit(1);
      }
   }
   // Must come before the joins, or the join on the reader would not return.
   stopReading = true;
   for (std::thread &t : threads)
      t.join();

   // Each link is checked from both ends, so a link that was recorded or removed on one side alone
   // is reported.
   for (const std::shared_ptr<TreeObject> &o : forest.all())
   {
      for (const std::shared_ptr<NObject> &parent : o->parents())
         EXPECT_TRUE(parent->isDirectChild(o->getId())) << parent->getId() << " above " << o->getId();
      for (const std::shared_ptr<NObject> &child : o->children())
         EXPECT_TRUE(child->isDirectParent(o->getId())) << child->getId() << " below " << o->getId();
   }

   // The racing threads do not use this name, so what is found below comes from this
   // single-threaded pass.
   for (const std::shared_ptr<TreeObject> &root : forest.roots)
      root->setCustomAttribute(L"final", L"set", 0, StateChange::SET);
   for (const std::shared_ptr<TreeObject> &o : forest.all())
   {
      SCOPED_TRACE(testing::Message() << "object " << o->getId());
      // Moved leaves may have lost every parent, so reachability is asked of each object instead
      // of being assumed.
      bool belowRoot = o->isParent(1) || o->isParent(2) || o->isParent(3);
      EXPECT_EQ(!o->getCustomAttribute(L"final").isNull(), belowRoot || o->getId() <= 3);
   }
}
