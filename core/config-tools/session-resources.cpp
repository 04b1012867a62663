// A session's report file requests and server log handles. Neither the
// report requests nor the server log queries exist yet, so a session holds
// none and its end has nothing to release.
#include "ovcore-config-tools-session-resources.h"

void RemoveFileRequestsForSession(session_id_t) {}

void CloseAllLogsForSession(session_id_t) {}
