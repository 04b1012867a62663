#include "ovcore-ha-journal.h"

void HAJournalPrune(db_handle_t *) {}
