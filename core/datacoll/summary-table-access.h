// The admission rules of summary table access lists, shared by the check of
// one table and the lists that show a user only the tables it may use.
#pragma once

#include <cstdint>

// The system user and holders of the manage right pass every list.
bool HasSummaryTableManageRight(uint32_t userId);
// Whether an access list entry (a user, a group or Everyone) lets the user in.
bool SummaryTableEntryAdmits(uint32_t entry, uint32_t userId);
