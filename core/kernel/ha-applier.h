// The standby's journal applier: it follows the change journal in passes,
// telling a row still in flight (its number handed out, its transaction not
// yet committed) from one that will never come, and hands each pass's rows
// to the standby synchronisation as one batch in sequence order.
//
// A missing number stops the pass until the row arrives, unless the number
// lies below the head the active peer declared (such numbers were never
// handed out, or their writer is gone). After 60 seconds the gap counts as a
// rolled-back transaction and the rows after it are applied; its numbers are
// still looked for on every later pass for the journal retention time,
// since a slow transaction may yet commit, and a reload reads the current
// rows, so applying it late is right.
//
// Thread-safety: one applier is driven by one thread at a time (the applier
// thread, then the activating thread). The applied watermark it publishes
// is atomic.
#pragma once

#include <ovcore-kernel-ha-controller.h>

#include <ctime>
#include <functional>
#include <vector>

// Seconds since 1970 as the gap rule sees them.
typedef time_t (*HAApplierClock)();

class HAJournalApplier
{
 public:
   // How long a gap is waited for before it counts as rolled back.
   static const time_t GAP_WAIT = 60;

   HAJournalApplier(HAJournalBatchHandler handler, HAApplierClock clock);

   // Starts from initialWatermark, or from this node's recorded watermark
   // when it is negative, and records it.
   void start(int64_t initialWatermark);
   // One pass over the rows after the watermark and inside the aged-out
   // gaps, on a standby node.
   void pass();
   // The final replay at activation: every row after the watermark, without
   // the gap rule, and whatever the aged-out gaps now hold. False when the
   // warm state cannot be trusted.
   bool finalize();

   int64_t getWatermark() const { return m_watermark; }
   // The aged-out gaps still looked for.
   std::vector<HAJournalRange> getLateGaps() const;

 private:
   struct PassState
   {
      int64_t last;          // last accepted sequence number
      bool halted = false;   // the rest of the pass waits for a gap
      int64_t peerHead = -1; // read at the first new gap of the pass
      std::vector<HAJournalEntry> *accepted;
   };
   struct LateGap
   {
      HAJournalRange range;
      time_t agedOutAt;
   };

   void applyGapRule(const HAJournalEntry &entry, PassState *state);
   void collectLateRows(std::vector<HAJournalEntry> *batch);
   void forgetLateNumber(int64_t sequence);
   void checkTruncation() const;
   void advanceTo(int64_t sequence);

   HAJournalBatchHandler m_handler;
   HAApplierClock m_clock;
   int64_t m_watermark = 0;
   int64_t m_gapStart = 0; // 0: no gap waited for
   time_t m_gapSince = 0;
   // In rising order: each gap ages out above the last one, and a row found
   // inside one splits it in place.
   std::vector<LateGap> m_lateGaps;
};

// The applier thread's loop around passes: waits for a journal update or
// its timeout, and applies only while this node is a standby. Leaves when
// stopping() answers true or activation finalizes the journal.
void HAApplierRun(HAJournalApplier &applier, const std::function<bool()> &stopping);

// The applied watermark that the status reports read.
void HAChannelSetAppliedWatermark(int64_t sequence);
// A lease manager exists and this node is its cluster's standby.
bool HAIsStandbyNode();
