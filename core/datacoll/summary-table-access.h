// The right that passes every summary table access list, shared by the check
// of one table and the lists that show a user only the tables it may use.
#pragma once

#include <cstdint>

// The system user and holders of the manage right pass every list.
bool HasSummaryTableManageRight(uint32_t userId);
