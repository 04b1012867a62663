// The change journal of a build without high availability: nothing is journalled, and an append
// succeeds only outside cluster mode.
#include "ovcore-kernel-ha-journal.h"
#include "ovcore-kernel-ha.h"

bool HAJournalAppend(db_handle_t *, HAJournalEntityType, HAJournalChangeType, uint32_t, int)
{
   return !HAIsClusterMode();
}

void HAJournalPrune(db_handle_t *) {}
