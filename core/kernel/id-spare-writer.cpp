// The thread that stores the marks of spare identifier blocks: a queue of
// groups, each at most once, run in the order asked.
#include "id-spare-writer.h"
#include "ovcore-kernel-ids.h"

#include <ovthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace
{
struct SpareWriter
{
   std::mutex lock;
   std::condition_variable changed;
   std::deque<int> asked;
   bool queued[NUMBER_OF_GROUPS] = {};
   bool running = false; // a request is between its queue and its end
   bool stopped = false;
   THREAD thread = INVALID_THREAD_HANDLE;
};

// Never destroyed: destroying the condition under its waiting thread at the
// end of a process that did not stop the writer would wait for ever.
SpareWriter &Writer()
{
   static SpareWriter *writer = new SpareWriter();
   return *writer;
}

void DropQueued(SpareWriter &w)
{
   for (int group : w.asked)
      w.queued[group] = false;
   w.asked.clear();
}

void WriterThread()
{
   ThreadSetName("IdSpareWriter");
   SpareWriter &w = Writer();
   std::unique_lock<std::mutex> guard(w.lock);
   while (true)
   {
      w.changed.wait(guard, [&w] { return w.stopped || !w.asked.empty(); });
      if (w.stopped)
         return;
      int group = w.asked.front();
      w.asked.pop_front();
      w.queued[group] = false;
      w.running = true;
      guard.unlock();
      ReserveSpareBlock(group);
      guard.lock();
      w.running = false;
      w.changed.notify_all();
   }
}
} // namespace

void AskSpareWriter(int group)
{
   SpareWriter &w = Writer();
   std::lock_guard<std::mutex> guard(w.lock);
   if (w.stopped || w.queued[group])
      return;
   // Without a thread the group's next block is written by the id that needs it.
   if (w.thread == INVALID_THREAD_HANDLE)
      w.thread = ThreadCreateEx(WriterThread);
   if (w.thread == INVALID_THREAD_HANDLE)
      return;
   w.queued[group] = true;
   w.asked.push_back(group);
   w.changed.notify_all();
}

void SettleSpareWriter()
{
   SpareWriter &w = Writer();
   std::unique_lock<std::mutex> guard(w.lock);
   w.changed.wait(guard, [&w] { return w.stopped || (w.asked.empty() && !w.running); });
}

void StopSpareWriter()
{
   SpareWriter &w = Writer();
   THREAD thread;
   {
      std::lock_guard<std::mutex> guard(w.lock);
      w.stopped = true;
      DropQueued(w);
      thread = w.thread;
      w.thread = INVALID_THREAD_HANDLE;
      w.changed.notify_all();
   }
   if (thread != INVALID_THREAD_HANDLE)
      ThreadJoin(thread);
}
