// Notices to every client session about changes in the registries kept here
// (a maintenance journal entry, a user agent notification). Sessions live
// in a layer above, so they register the sender.
//
// Thread-safety: any thread; the sender is set once at start-up.
#pragma once

#include <cstdint>

typedef void (*ClientNoticeSender)(uint32_t code, uint32_t data);
void SetClientNoticeSender(ClientNoticeSender sender);

// Sends the notification code with its data word to all sessions; nothing
// before sessions register.
void SendClientNotice(uint32_t code, uint32_t data);
