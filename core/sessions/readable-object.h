// The object a request names, found and checked for the session user's
// access (read, or other rights), with the refusal written into the reply
// or returned.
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

// The object of that class (any class for -1) when the user holds every
// right of accessRights on it; else null with *rcc RCC_INVALID_OBJECT_ID or
// RCC_ACCESS_DENIED (audited under "OBJECTS" when deniedAuditText is given).
std::shared_ptr<NetObj> FindObjectForAccess(ClientSession &session, uint32_t objectId, int objectClass, uint32_t accessRights,
                                            uint32_t *rcc, const wchar_t *deniedAuditText = nullptr);

// The same for any object rights: the user must hold every right of
// accessMask.
std::shared_ptr<NetObj> FindObjectWithRights(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, uint64_t accessMask,
                                             std::initializer_list<int> classes, const wchar_t *deniedAuditText = nullptr);
