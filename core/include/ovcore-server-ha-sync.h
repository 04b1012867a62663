// The standby's application of change journal batches to its objects and
// alarms, registered as the journal applier's batch handler when a cluster
// node starts as a warm standby, and of the values the data feed brings to
// its DCIs, registered as the feed's sink.
//
// Thread-safety: one batch at a time; readers on other threads may look
// objects up meanwhile.
#pragma once

#include "ovcore-kernel-ha-journal.h"

#include <cstdint>
#include <vector>

// One batch in sequence order: its object entries through HASyncObjects,
// then each alarm entry reloaded from the database.
void HAApplyJournalEntries(const std::vector<HAJournalEntry> &entries);
// The object entries of a batch: the latest change of each object wins,
// deletions are applied, then the rest reloaded in class-rank order.
void HASyncObjects(const std::vector<HAJournalEntry> &entries);
// The reload order of an object class (lower first); -1 for the roots and
// classes without a rank.
int HAGetObjectSyncRank(int objectClass);
// The data feed's sink: one fed value to the object's single-value DCI;
// false when there is none of that id.
bool HAFeedValueToItem(uint32_t objectId, uint32_t dciId, int64_t timestamp, const wchar_t *rawValue, const wchar_t *value, bool stored,
                       bool anomaly);
