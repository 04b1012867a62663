// The object a request names by VID_OBJECT_ID, found and checked for the
// session user's read access (or another right), with the refusal written
// into the reply.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

class ClientSession;
class NetObj;
class OVCPMessage;

// Among the classes (all when none are given). Null when the object is
// missing (RCC_INVALID_OBJECT_ID) or may not be read (RCC_ACCESS_DENIED,
// audited under "OBJECTS" when deniedAuditText is given).
std::shared_ptr<NetObj> FindReadableObject(ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                           std::initializer_list<int> classes, const wchar_t *deniedAuditText = nullptr);

// The same for any object rights: the user must hold every right of
// accessMask.
std::shared_ptr<NetObj> FindObjectWithRights(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, uint64_t accessMask,
                                             std::initializer_list<int> classes, const wchar_t *deniedAuditText = nullptr);
