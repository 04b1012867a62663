// The zone of a node, interface or subnet while zoning is on.
#pragma once

#include <memory>

class NetObj;
class Zone;

// Empty, with a warning naming the member's kind ("node", "interface",
// "subnet"), when its zone does not exist.
std::shared_ptr<Zone> ZoneOfMember(const NetObj &member, const wchar_t *kind);
