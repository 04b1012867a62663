#include "ovcore-config-tools-user-agent.h"

void DeleteExpiredUserAgentNotifications(db_handle_t *, uint32_t) {}
