// The system rights the AI services check for the user a request acts for.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// The system user (0) holds every right.
bool AIUserHasSystemRight(uint32_t userId, uint64_t right);
