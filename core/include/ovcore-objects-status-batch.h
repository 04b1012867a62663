// StatusRecalculationBatch: while one is open on a thread, the status
// recalculations that changed objects ask of their parents on that thread
// wait, each parent once, until the outermost batch of the thread closes.
// A poll that changes thousands of children of one parent in a row thus has
// the parent count its children once rather than once for each child.
//
// Statuses end as they would without a batch: every parent is recalculated
// after the last change that asked for it, and its own parents then follow
// in the same way. Only the parents' statuses in between are never taken,
// nor announced. A parent deleted while it waits is left as it is.
//
// Ownership: the batch holds the waiting parents by shared reference.
// Thread-safety: a batch belongs to the thread that opened it and gathers
// only what that thread asks; other threads recalculate at once.
#pragma once

#include <deque>
#include <memory>
#include <unordered_set>

class NetObj;

class StatusRecalculationBatch
{
 public:
   StatusRecalculationBatch();
   ~StatusRecalculationBatch();
   StatusRecalculationBatch(const StatusRecalculationBatch &) = delete;
   StatusRecalculationBatch &operator=(const StatusRecalculationBatch &) = delete;

   // What an object whose status changed asks of each parent: now, or when
   // the thread's outermost batch closes.
   static void recalculateParent(NetObj &parent);

 private:
   bool m_outermost;
   std::deque<std::shared_ptr<NetObj>> m_waiting;
   std::unordered_set<const NetObj *> m_waitingObjects;
};
