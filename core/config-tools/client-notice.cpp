// The sender through which the registries of this layer tell client sessions of their changes.
#include "ovcore-config-tools-client-notice.h"

#include <atomic>

static std::atomic<ClientNoticeSender> s_sender{nullptr};

void SetClientNoticeSender(ClientNoticeSender sender)
{
   s_sender = sender;
}

void SendClientNotice(uint32_t code, uint32_t data)
{
   ClientNoticeSender sender = s_sender;
   if (sender != nullptr)
      sender(code, data);
}
