// The object a data collection request names in VID_OBJECT_ID, checked in
// the order the clients' result codes follow: it exists, the user holds the
// rights, it is of a kind the request serves.
#pragma once

#include <cstdint>
#include <memory>

class NetObj;
class OVCPMessage;

bool IsDataCollectionTarget(const NetObj &object);
// Targets and templates: the objects that own items.
bool IsDataCollectionOwner(const NetObj &object);

// RCC_SUCCESS with *object set; else RCC_INVALID_OBJECT_ID, RCC_ACCESS_DENIED
// (rights 0 checks none) or RCC_INCOMPATIBLE_OPERATION (accepts false).
uint32_t FindRequestObject(const OVCPMessage &request, uint32_t userId, uint64_t rights, bool (*accepts)(const NetObj &),
                           std::shared_ptr<NetObj> *object);
