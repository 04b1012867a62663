// The journal applier's passes: the gap rule over the rows after the
// watermark, the search for rows that committed after their gap aged out,
// and the final replay at activation.
#include "ha-applier.h"
#include "ha-channel-internal.h"

#include <ovcore-kernel-ha-journal.h>
#include <ovcore-kernel-ha.h>
#include <ovlog.h>

#include <algorithm>

// A pass builds one batch: rows recovered from aged-out gaps first, then the rows after
// m_watermark that the gap rule accepts. The handler gets the batch before the watermark moves, so
// a stop between the two makes the rows come again instead of being lost. The gap being waited for
// and the aged-out gaps outlive a pass, while PassState lasts for one walk. start() must come
// first because it sets the watermark that the later replays read from.
#define DEBUG_TAG L"ha.channel"

static const wchar_t JOURNAL_TRUNCATED_REASON[] = L"change journal truncated past this node's watermark";

HAJournalApplier::HAJournalApplier(HAJournalBatchHandler handler, HAApplierClock clock) : m_handler(handler), m_clock(clock) {}

void HAJournalApplier::start(int64_t initialWatermark)
{
   // Zero counts as a given watermark; only a negative value falls back to the recorded one.
   m_watermark = (initialWatermark >= 0) ? initialWatermark : HAJournalReadWatermark();
   HAChannelSetAppliedWatermark(m_watermark);
   ovlog_debug_tag(DEBUG_TAG, 2, L"Journal applier started (watermark %lld)", static_cast<long long>(m_watermark));
   HAJournalSaveWatermark(m_watermark);
   HAChannelReportAppliedWatermark();
}

std::vector<HAJournalRange> HAJournalApplier::getLateGaps() const
{
   std::vector<HAJournalRange> ranges;
   for (const LateGap &gap : m_lateGaps)
      ranges.push_back(gap.range);
   return ranges;
}

// Rows this node never applied are gone: it must rebuild its objects before
// it may activate.
void HAJournalApplier::checkTruncation() const
{
   // A watermark equal to the truncation point still passes.
   if (m_watermark < HAJournalGetTruncationPoint())
      HAMarkWarmStateInconsistent(JOURNAL_TRUNCATED_REASON);
}

void HAJournalApplier::applyGapRule(const HAJournalEntry &entry, PassState *state)
{
   // The replay callback cannot end the replay, so the rows behind a waiting gap are read and
   // ignored here, then read again on the next pass.
   if (state->halted)
      return;
   int64_t sequence = entry.sequence;
   if (sequence != state->last + 1)
   {
      int64_t first = state->last + 1, last = sequence - 1;
      // A gap is known by its first number. With last = 10 and row 13 the gap is 11..12; if row 11
      // then arrives alone, the gap starts at 12 and gets a fresh wait.
      if (m_gapStart == first)
      {
         if (m_clock() - m_gapSince < GAP_WAIT)
         {
            state->halted = true;
            return;
         }
         ovlog_debug_tag(DEBUG_TAG, 4, L"Journal gap at %lld aged out (rolled back transaction)", static_cast<long long>(first));
         // Cleared so that another gap further on in this same pass starts its own wait.
         m_gapStart = 0;
         m_lateGaps.push_back({{first, last}, m_clock()});
      }
      else
      {
         if (state->peerHead < 0)
            state->peerHead = HAJournalGetPeerSyncWatermark();
         // The whole gap must lie at or below the peer's head: for 11..12 a head of 11 still
         // waits, a head of 12 skips.
         if (state->peerHead < last)
         {
            m_gapStart = first;
            m_gapSince = m_clock();
            state->halted = true;
            return;
         }
         ovlog_debug_tag(DEBUG_TAG, 4, L"Journal gap %lld..%lld is below the head declared by the peer, skipped",
                         static_cast<long long>(first), static_cast<long long>(last));
      }
   }
   state->accepted->push_back(entry);
   state->last = sequence;
}

void HAJournalApplier::forgetLateNumber(int64_t sequence)
{
   for (auto gap = m_lateGaps.begin(); gap != m_lateGaps.end(); ++gap)
   {
      HAJournalRange &range = gap->range;
      if (sequence < range.first || sequence > range.last)
         continue;
      if (range.first == range.last)
         m_lateGaps.erase(gap);
      else if (sequence == range.first)
         range.first++;
      else if (sequence == range.last)
         range.last--;
      else
      {
         // Finding 7 in 5..9 leaves 5..6 and 8..9, both with the old age. The lower part is cut
         // before the insert, which may reallocate the vector and leave range dangling.
         LateGap upper = {{sequence + 1, range.last}, gap->agedOutAt};
         range.last = sequence - 1;
         m_lateGaps.insert(gap + 1, upper);
      }
      return;
   }
}

// The rows found in the aged-out gaps join the batch ahead of the newer
// rows, which keeps it in sequence order; gaps past the retention time are
// given up.
void HAJournalApplier::collectLateRows(std::vector<HAJournalEntry> *batch)
{
   time_t now = m_clock();
   time_t retention = static_cast<time_t>(HAGetJournalRetentionTime());
   m_lateGaps.erase(
       std::remove_if(m_lateGaps.begin(), m_lateGaps.end(), [&](const LateGap &gap) { return now - gap.agedOutAt >= retention; }),
       m_lateGaps.end());
   if (m_lateGaps.empty())
      return;
   size_t start = batch->size();
   // The replay works on a copy of the ranges; m_lateGaps is changed only afterwards, row by row.
   HAJournalReplayRanges(getLateGaps(), [batch](const HAJournalEntry &entry) { batch->push_back(entry); });
   for (size_t i = start; i < batch->size(); i++)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Journal row %lld committed after its gap aged out", static_cast<long long>((*batch)[i].sequence));
      forgetLateNumber((*batch)[i].sequence);
   }
}

void HAJournalApplier::advanceTo(int64_t sequence)
{
   m_watermark = sequence;
   HAChannelSetAppliedWatermark(sequence);
   HAJournalSaveWatermark(sequence);
}

void HAJournalApplier::pass()
{
   checkTruncation();
   std::vector<HAJournalEntry> batch;
   collectLateRows(&batch);
   PassState state;
   state.last = m_watermark;
   state.accepted = &batch;
   // Progress is taken from state.last, since the replay also reads rows that the gap rule holds
   // back.
   HAJournalReplay(m_watermark, [&](const HAJournalEntry &entry) { applyGapRule(entry, &state); });
   if (!batch.empty() && m_handler != nullptr)
      m_handler(batch);
   // A batch of late rows alone was handed over above but leaves the watermark where it is.
   if (state.last <= m_watermark)
      return;
   // The awaited number arrived and the walk went past it, so its wait is over.
   if (m_gapStart != 0 && state.last >= m_gapStart)
      m_gapStart = 0;
   advanceTo(state.last);
   HAChannelReportAppliedWatermark();
}

bool HAJournalApplier::finalize()
{
   checkTruncation();
   if (HAIsWarmStateInconsistent())
      return false;
   std::vector<HAJournalEntry> batch;
   collectLateRows(&batch);
   bool failed = false;
   int64_t last = HAJournalReplay(m_watermark, [&batch](const HAJournalEntry &entry) { batch.push_back(entry); }, &failed);
   if (failed)
   {
      // Activating on objects the journal could not bring up to date would
      // serve stale state as if it were current.
      HAMarkWarmStateInconsistent(L"change journal could not be read at activation");
      return false;
   }
   if (!batch.empty() && m_handler != nullptr)
      m_handler(batch);
   advanceTo(last);
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Journal synchronization finalized at activation (%d entries replayed, watermark %lld)",
                   static_cast<int>(batch.size()), static_cast<long long>(last));
   // Read again because the flag may have been set since the check at the top, for instance while
   // the handler ran.
   return !HAIsWarmStateInconsistent();
}
