// Clients' creation of this folder's objects that need more than the
// request's name, from a client message and from a JSON request.
#include "object-creation.h"

#include "ovcore-classes-chassis.h"
#include "ovcore-classes-cluster.h"
#include "ovcore-classes-condition.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-classes-subnet.h"
#include "ovcore-classes-vpnconnector.h"
#include "ovcore-classes-zone.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-memory.h"
#include "ovcore-objects-zone-uin.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>

#include <jansson.h>

// Null, with *rcc RCC_SUBNET_OVERLAP and *overlapping set to the IDs of the
// subnets the network overlaps in its zone, when there are any.
static std::shared_ptr<NetObj> CreateNewSubnet(const NewObjectRequest &r, const InetAddress &network,
                                               std::unique_ptr<IntegerArray<uint32_t>> *overlapping, uint32_t *rcc)
{
   // The returned array is handed to the caller's unique_ptr, which frees it. Both null and an
   // empty array count as no overlap, so the test below checks for null before it looks inside.
   overlapping->reset(GetOverlappingSubnets(network, r.zoneUIN));
   if ((*overlapping == nullptr) || (*overlapping)->isEmpty())
      return InsertNewObject(MakeObject<Subnet>(r.name, network, r.zoneUIN), false, rcc);
   *rcc = RCC_SUBNET_OVERLAP;
   // The array stays in *overlapping, so that each request form can report the IDs in its own way.
   return nullptr;
}

std::shared_ptr<NetObj> CreateSubnetFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response, uint32_t *rcc)
{
   std::unique_ptr<IntegerArray<uint32_t>> overlapping;
   std::shared_ptr<NetObj> subnet = CreateNewSubnet(r, request.getFieldAsInetAddress(VID_IP_ADDRESS), &overlapping, rcc);
   // CreateNewSubnet sets this code only after finding a non-empty array, which is why the array
   // is used here without another test.
   if (*rcc == RCC_SUBNET_OVERLAP)
      response->setFieldFromInt32Array(VID_OBJECT_LIST, overlapping->size(), overlapping->getBuffer());
   return subnet;
}

std::shared_ptr<NetObj> CreateSubnetFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc)
{
   std::unique_ptr<IntegerArray<uint32_t>> overlapping;
   std::shared_ptr<NetObj> subnet = CreateNewSubnet(*r, ReadAddressMember(request, "ipAddress"), &overlapping, rcc);
   // The list is optional: a caller that passes no place for it still gets the code. Otherwise the
   // new array belongs to the caller, who has to release it.
   if ((*rcc == RCC_SUBNET_OVERLAP) && (conflicts != nullptr))
   {
      *conflicts = json_array();
      // json_array_append_new takes over the reference of each new integer, so nothing is left to
      // release in the loop.
      for (int i = 0; i < overlapping->size(); i++)
         json_array_append_new(*conflicts, json_integer(overlapping->get(i)));
   }
   return subnet;
}

// Makes a zone for both request forms. On a refused UIN it returns null without touching *rcc, so
// the caller has to store its own error code there before the call.
static std::shared_ptr<NetObj> CreateNewZone(const NewObjectRequest &r, uint32_t *rcc)
{
   // Zero means that the request names no UIN and a new one is to be picked. Both the given and
   // the picked number then pass the same test: a request for 7 fails if zone 7 exists, and a
   // request for -5 fails as not positive.
   int32_t uin = (r.zoneUIN != 0) ? r.zoneUIN : CreateUniqueZoneUIN();
   if ((uin <= 0) || (FindZoneByUIN(uin) != nullptr))
      return nullptr;
   return InsertNewObject(MakeObject<Zone>(uin, r.name), false, rcc);
}

// The code is stored first because CreateNewZone leaves it as it is on refusal. Once a UIN is
// accepted, InsertNewObject gets the same pointer for its own result.
std::shared_ptr<NetObj> CreateZoneFromMessage(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   *rcc = RCC_ZONE_UIN_UNAVAILABLE;
   return CreateNewZone(r, rcc);
}

// Works as the message form does, but a refused UIN is answered with a different code.
std::shared_ptr<NetObj> CreateZoneFromJson(NewObjectRequest *r, json_t *, json_t **, uint32_t *rcc)
{
   *rcc = RCC_ZONE_ID_ALREADY_IN_USE;
   return CreateNewZone(*r, rcc);
}

std::shared_ptr<NetObj> CreateClusterFromMessage(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Cluster>(r.name, r.zoneUIN), false, rcc);
}

std::shared_ptr<NetObj> CreateClusterFromJson(NewObjectRequest *r, json_t *, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Cluster>(r->name, r->zoneUIN), false, rcc);
}

void AdoptClusterMember(NetObj &cluster, const std::shared_ptr<NetObj> &child)
{
   // Not every child of a cluster collects data. The cast gives null for other classes, and such a
   // child is left as it is.
   auto target = std::dynamic_pointer_cast<DataCollectionTarget>(child);
   if (target != nullptr)
      static_cast<Cluster &>(cluster).applyToTarget(target);
}

std::shared_ptr<NetObj> CreateVpnConnectorFromMessage(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   // The constructor takes no name, so the name is passed to the insertion step instead.
   // Conditions and network maps are made the same way.
   return InsertNewNamedObject(MakeObject<VPNConnector>(true), r.name, rcc);
}

std::shared_ptr<NetObj> CreateVpnConnectorFromJson(NewObjectRequest *r, json_t *, json_t **, uint32_t *rcc)
{
   return InsertNewNamedObject(MakeObject<VPNConnector>(false), r->name, rcc);
}

std::shared_ptr<NetObj> CreateConditionFromMessage(const NewObjectRequest &r, const OVCPMessage &, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewNamedObject(MakeObject<ConditionObject>(true), r.name, rcc);
}

std::shared_ptr<NetObj> CreateConditionFromJson(NewObjectRequest *r, json_t *, json_t **, uint32_t *rcc)
{
   return InsertNewNamedObject(MakeObject<ConditionObject>(false), r->name, rcc);
}

std::shared_ptr<NetObj> CreateNetworkMapFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   // A message can supply at most 1024 seeds, as the array has a fixed size and that size is
   // passed as the limit.
   uint32_t ids[1024];
   size_t count = request.getFieldAsInt32Array(VID_SEED_OBJECTS, 1024, ids);
   IntegerArray<uint32_t> seeds;
   for (size_t i = 0; i < count; i++)
      seeds.add(ids[i]);
   auto map = MakeObject<NetworkMap>(request.getFieldAsUInt16(VID_MAP_TYPE), seeds);
   // The canvas type is set only when the field is present, so a request without it keeps the type
   // the constructor chose. It has to be set before the insertion, after which others can reach
   // the map.
   if (request.isFieldExist(VID_CANVAS_TYPE))
      map->setCanvasType(request.getFieldAsUInt16(VID_CANVAS_TYPE));
   return InsertNewNamedObject(map, r.name, rcc);
}

// Each element is one seed: the array sizes nothing in advance.
std::shared_ptr<NetObj> CreateNetworkMapFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   IntegerArray<uint32_t> seeds;
   json_t *array = json_object_get(request, "seedObjects");
   size_t index;
   json_t *element;
   // If the member is missing or is not an array, jansson reports size zero, the loop does not run
   // and the map starts without seeds. An array [12, 15] gives the two seeds 12 and 15.
   json_array_foreach(array, index, element) seeds.add(static_cast<uint32_t>(json_integer_or(element, 0)));
   auto map = MakeObject<NetworkMap>(ReadIntegerMember(request, "mapType"), seeds);
   // Tests for presence and not for value, so a canvas type of 0 in the request is still applied.
   if (json_object_get(request, "mapCanvasType") != nullptr)
      map->setCanvasType(ReadIntegerMember(request, "mapCanvasType"));
   return InsertNewNamedObject(map, r->name, rcc);
}

std::shared_ptr<NetObj> CreateMobileDeviceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<MobileDevice>(r.name, ReadTextField(request, VID_DEVICE_ID, 63)), false, rcc);
}

std::shared_ptr<NetObj> CreateMobileDeviceFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<MobileDevice>(r->name, ReadTextMember(request, "deviceId")), false, rcc);
}

std::shared_ptr<NetObj> CreateChassisFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   // The controller is handed over as an object ID, and the Chassis object is what resolves it to
   // a node if needed.
   return InsertNewObject(MakeObject<Chassis>(r.name, request.getFieldAsUInt32(VID_CONTROLLER_ID)), false, rcc);
}

std::shared_ptr<NetObj> CreateChassisFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Chassis>(r->name, static_cast<uint32_t>(ReadIntegerMember(request, "controllerId"))), false, rcc);
}

// Returns the code of the gateway check for the creation step to act on. The sensor does not exist
// yet, so the request is the only source of the gateway's ID.
uint32_t CheckNewSensorGateway(const NewObjectRequest &r, json_t *request, uint32_t userId, CreationRefusal *refusal)
{
   uint32_t gatewayNodeId = static_cast<uint32_t>(ReadIntegerMember(request, "gatewayNode"));
   uint32_t rcc = Sensor::checkGatewayAccess(gatewayNodeId, userId);
   // Only a denied access fills in the refusal; other codes are returned with it untouched.
   if (rcc == RCC_ACCESS_DENIED)
   {
      // The refusal names the gateway node, because that is the object the user lacked access to.
      // For a sensor named Hall 2 the audit text ends with new sensor "Hall 2".
      refusal->objectId = gatewayNodeId;
      refusal->auditText = String(L"Access denied on making this node the gateway of new sensor \"") + r.name + L"\"";
   }
   return rcc;
}
