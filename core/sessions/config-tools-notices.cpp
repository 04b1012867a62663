// Client sessions as the receivers of the configuration registries' change notices.
#include "ovcore-config-tools-client-notice.h"
#include "ovcore-sessions.h"

static void NotifyAllSessions(uint32_t code, uint32_t data)
{
   NotifyClientSessions(code, data);
}

static const bool s_noticeSenderRegistered = (SetClientNoticeSender(NotifyAllSessions), true);
