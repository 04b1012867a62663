// What a client session holds in the configuration tools (pending report
// file requests, open server log handles), released when the session ends.
#pragma once

#include <cstdint>

typedef int32_t session_id_t;

// Drops the session's pending report file requests.
void RemoveFileRequestsForSession(session_id_t sessionId);
// Closes every server log handle the session opened.
void CloseAllLogsForSession(session_id_t sessionId);
