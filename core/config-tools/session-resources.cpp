// A session's report file requests. The report requests do not exist yet,
// so a session holds none and its end has nothing to release.
#include "ovcore-config-tools-session-resources.h"

void RemoveFileRequestsForSession(session_id_t) {}
