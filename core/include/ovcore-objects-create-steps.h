// The steps of creating an object on a client's behalf that do not depend on
// the form the request came in (a JSON document or a client message): the
// checks of placement, rights, asset links and zone, and what the new
// object leaves on its parent, its assets and the audit log. What a class
// adds to them comes from its entry in the object class registry
// (ovcore-objects-class-registry.h). Each request form reads its own fields
// into NewObjectRequest and keeps its own result codes, replies and debug
// texts.
//
// Thread-safety: runs on the caller's thread and takes no lock of its own;
// the indexes and the objects lock themselves.
#pragma once

#include "ovcore-objects-classes.h"

#include <ovinetaddr.h>
#include <ovstring.h>
#include <ovstrmap.h>

#include <cstdint>
#include <initializer_list>
#include <memory>

class GenericClientSession;
class NetObj;

// What a request names and what it was found to refer to.
struct NewObjectRequest
{
   int objectClass = OBJECT_GENERIC;
   String name;
   int32_t zoneUIN = 0;
   std::shared_ptr<NetObj> parent;
   bool parentChosenAutomatically = false;
   InetAddress nodeAddress;
   String nodeHostName;
   // The asset to describe the new object.
   std::shared_ptr<NetObj> asset;
   // What a new asset is to describe, as named (0: nothing) and as found.
   uint32_t linkedObjectId = 0;
   std::shared_ptr<NetObj> linkedObject;
   String componentSerial;
   StringMap assetProperties;
};

// What a class's check of a request refused because of the user's rights,
// for the audit log: the object the user may not use that way, and why.
struct CreationRefusal
{
   uint32_t objectId = 0;
   String auditText;
};

// RCC_ACCESS_DENIED, audited, unless the user may create below the parent
// (or below the entire network for an object created without one).
uint32_t CheckNewObjectAccess(const NewObjectRequest &r, GenericClientSession *session);
// The class fits below the parent (unless the parent was chosen for the
// node) and, when an asset is to describe it, may be described by one.
bool IsValidNewObjectPlacement(const NewObjectRequest &r);
// For a new asset linked to an object or to one of a node's components:
// RCC_INCOMPATIBLE_OPERATION when the object cannot be linked (for a
// component: is not a node), RCC_INVALID_ARGUMENT when the node has no such
// component, RCC_ACCESS_DENIED, audited, when the user may not modify the
// object or the asset describing it now.
uint32_t CheckNewAssetLink(const NewObjectRequest &r, GenericClientSession *session);
// Zones are checked only with zoning on; a traffic observer may belong to
// every zone (UIN -1).
bool IsKnownZoneOfNewObject(const NewObjectRequest &r);

// Clients see the object only once it is complete (NetObj::publish). Null,
// with *rcc (when given) RCC_DB_FAILURE, when no identifier could be stored
// for it: it is then in no index.
std::shared_ptr<NetObj> InsertNewObject(const std::shared_ptr<NetObj> &object, bool calculateStatus, uint32_t *rcc);
std::shared_ptr<NetObj> InsertNewNamedObject(const std::shared_ptr<NetObj> &object, const wchar_t *name, uint32_t *rcc);
// Links the new object below its parent and lets the parent adopt it (a
// cluster applies its settings); false when the parent or the object is
// being deleted meanwhile.
bool LinkNewObjectToParent(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object);
// The marks a new object leaves on other objects below a parent that is no
// cluster, as its class records them (a node's metric of a network
// service's status when asked for, an asset's initial attributes in the
// asset change log).
void RecordNewObjectOnOthers(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId);
void AuditNewObject(GenericClientSession *session, NetObj &object);
// Saves the new object, its relatives and the objects linked to it (null
// ones skipped) at once, so that the client learns of it only once it is in
// the database; false, with the object deleted again, when that failed.
bool StoreNewObject(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> linked);
