// What a client session holds in the configuration tools (open server log
// handles), released when the session ends.
#pragma once

#include <cstdint>

typedef int32_t session_id_t;

// Closes every server log handle the session opened.
void CloseAllLogsForSession(session_id_t sessionId);
