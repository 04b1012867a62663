// Physical links: cables between two ends, each an interface or a port on
// one face of a rack's patch panel. So far the links live in memory only:
// nothing stores or loads them.
//
// Thread-safety: any thread; one mutex guards the links.
#pragma once

#include <cstdint>

class NetObj;
class OVCPMessage;

// The links that touch the object (every link when it is null) and that
// show at least one end the user may read, optionally only those of one
// patch panel: from field 0x40000000 with a stride of 20, and their
// number in VID_PHYSICAL_LINK_COUNT. An end the user may not read is sent as
// zeros; a link that matched on its right end is sent right end first.
void FillPhysicalLinksMessage(const NetObj *object, uint32_t userId, uint32_t patchPanelId, OVCPMessage *msg);

// Creates (id 0) or replaces the link in the fields from 0x40000000:
// RCC_SUCCESS, RCC_ACCESS_DENIED (an end the user may not read) or
// RCC_INVALID_PHYSICAL_LINK_ID (an end already cabled, or both ends the
// same port).
uint32_t UpdatePhysicalLinkFromMessage(const OVCPMessage &msg, uint32_t userId);

// False when there is no such link or the user may not read one of its ends.
bool DeletePhysicalLink(uint32_t linkId, uint32_t userId);

// Removes every physical link that ends at the object.
void DeleteObjectPhysicalLinks(uint32_t objectId);
