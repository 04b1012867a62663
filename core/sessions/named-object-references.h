// The objects a client's message names beside the object it changes or
// creates: a node's poller and proxies, the rack or controller it is
// placed under, a sensor's gateway, a VPN peer, a condition's source, the
// dashboards and drill-down object shown with it, a map's seeds and the
// objects placed on it, a collection item's source node and related
// object, the zone a node moves to. The change acts through them or shows
// them, so each newly named one needs a right on it: to act through an
// object (poll through it, place under it, collect from or relate to it)
// the right to change it, as the web API asks, and read access to show it
// or move into it; a reference that stays
// as the object has it, 0, or an identifier of no object is left to the
// object's own checks. A refusal is audited and answered with
// RCC_ACCESS_DENIED, the code the client protocol gives for the target.
//
// Thread-safety: a request thread that holds no object lock.
#pragma once

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"

class ClientSession;
class DCObject;
class OVCPMessage;

constexpr uint64_t RIGHTS_TO_ACT_THROUGH = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY;
constexpr uint64_t RIGHTS_TO_SHOW = OBJECT_ACCESS_READ;

// For a request that names one object beside its target.
uint32_t RefuseUnusableNamedObject(ClientSession &session, uint32_t targetId, uint32_t namedId, uint64_t rights);
// object is null for a message that creates one.
uint32_t RefuseUnusableObjectReferences(ClientSession &session, NetObj *object, const OVCPMessage &request);
// item is null for a new item of the owner.
uint32_t RefuseUnusableItemReferences(ClientSession &session, uint32_t ownerId, const DCObject *item, const OVCPMessage &request);
