// The steps of creating an object on a client's behalf that do not depend on
// the form the request came in (a JSON document or a client message): the
// checks of placement, rights, asset links and zone, the construction of
// the classes both forms build alike, and what the new object leaves on its
// parent, its assets and the audit log. Each request form reads its own
// fields into NewObjectRequest and keeps its own result codes, replies and
// debug texts.
//
// Thread-safety: runs on the caller's thread and takes no lock of its own;
// the indexes and the objects lock themselves.
#pragma once

#include "ovcore-objects-classes.h"

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovstring.h>
#include <ovstrmap.h>

#include <cstdint>
#include <memory>
#include <utility>

class Asset;
class ClientSession;
class GenericClientSession;
class NetObj;
class OVCPMessage;
struct NewNodeData;
typedef struct json_t json_t;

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
   std::shared_ptr<Asset> asset;
   std::shared_ptr<NetObj> linkedObject;
   String componentSerial;
   StringMap assetProperties;
};

// Completes a new node's address from nodeHostName (byHostName) or its host
// name from nodeAddress; a node without a parent goes below the subnet its
// address lies in.
void PlaceNewNode(NewObjectRequest *r, bool byHostName);

// RCC_ACCESS_DENIED, audited, unless the user may create below the parent
// (or below the entire network for a parentless node).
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
// Empty when every mandatory asset attribute has a value.
String FindMissingMandatoryAssetAttribute(const StringMap &properties);
// The result code and text of the first value its attribute refuses, else
// success.
std::pair<uint32_t, String> ValidateAssetProperties(const StringMap &properties);

// Clients see the object only once it is complete (NetObj::publish).
std::shared_ptr<NetObj> InsertNewObject(const std::shared_ptr<NetObj> &object, bool calculateStatus);
std::shared_ptr<NetObj> InsertNewNamedObject(const std::shared_ptr<NetObj> &object, const wchar_t *name);
// Builds and inserts an object of a class that reads its own attributes
// from the request (facilities, power and cooling zones, rooms, sensors,
// cloud domains, traffic observers) or needs nothing beyond the request's
// name, zone and asset attributes (containers, templates, groups,
// dashboards, business services, circuits, wireless domains, collectors,
// clusters, assets); null for any other class.
std::shared_ptr<NetObj> CreateObjectOfClass(const NewObjectRequest &r, json_t *request);
std::shared_ptr<NetObj> CreateObjectOfClass(const NewObjectRequest &r, const OVCPMessage &request);
// The node procedure builds, inserts and links the node, below the parent
// when that is a cluster. Without a node, *rcc says why.
std::shared_ptr<NetObj> CreateNewNode(const NewObjectRequest &r, NewNodeData *data, uint32_t *rcc);
// Null, with *overlapping set to the IDs of the subnets the network
// overlaps in its zone, when there are any.
std::shared_ptr<NetObj> CreateNewSubnet(const NewObjectRequest &r, const InetAddress &network,
                                        std::unique_ptr<IntegerArray<uint32_t>> *overlapping);
// Null when the request's UIN (or, without one, a new one) is taken or
// cannot be had.
std::shared_ptr<NetObj> CreateNewZone(const NewObjectRequest &r);

// Links the new object below its parent and applies a cluster's settings
// to it; false when the parent or the object is being deleted meanwhile.
bool LinkNewObjectToParent(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object);
// The marks a new object leaves on other objects below a parent that is no
// cluster: a node's metric of a network service's status when asked for,
// an asset's initial attributes in the asset change log.
void RecordNewObjectOnOthers(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId);
void AuditNewObject(GenericClientSession *session, NetObj &object);
// Links the new object to the asset describing it and a new asset to the
// object or component it describes, filling its attributes from it;
// linkSession (may be null) is named in the links' audit records. The
// result of copying the identification into the new asset, which does
// not stop the link.
std::pair<uint32_t, String> LinkNewObjectToAssets(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object,
                                                  ClientSession *linkSession, uint32_t userId);
