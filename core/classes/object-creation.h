// How clients create the objects of this folder's classes that need more
// than the request's name, one function for each request form (the
// creation entries of ovcore-objects-class-registry.h), and what a cluster
// does with a new member and a sensor checks of its gateway.
//
// Thread-safety: as the steps of ovcore-objects-create-steps.h.
#pragma once

#include <cstdint>
#include <memory>

class NetObj;
class OVCPMessage;
struct CreationRefusal;
struct NewObjectRequest;
typedef struct json_t json_t;

// Null, with RCC_SUBNET_OVERLAP and the IDs of the subnets the network
// overlaps in its zone in the reply, when there are any.
std::shared_ptr<NetObj> CreateSubnetFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                uint32_t *rcc);
std::shared_ptr<NetObj> CreateSubnetFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// Null when the request's UIN (or, without one, a new one) is taken or
// cannot be had; each form has its code for it.
std::shared_ptr<NetObj> CreateZoneFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response, uint32_t *rcc);
std::shared_ptr<NetObj> CreateZoneFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// A cluster takes the request's zone.
std::shared_ptr<NetObj> CreateClusterFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                 uint32_t *rcc);
std::shared_ptr<NetObj> CreateClusterFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// A new data collection target below a cluster takes the cluster's
// collection.
void AdoptClusterMember(NetObj &cluster, const std::shared_ptr<NetObj> &child);
// A client message's connector and condition stay hidden until clients
// are told of them; a JSON request's do not.
std::shared_ptr<NetObj> CreateVpnConnectorFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                      uint32_t *rcc);
std::shared_ptr<NetObj> CreateVpnConnectorFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
std::shared_ptr<NetObj> CreateConditionFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                   uint32_t *rcc);
std::shared_ptr<NetObj> CreateConditionFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// A map of its type and seed objects, on the canvas the request names.
std::shared_ptr<NetObj> CreateNetworkMapFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                    uint32_t *rcc);
std::shared_ptr<NetObj> CreateNetworkMapFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
std::shared_ptr<NetObj> CreateMobileDeviceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                      uint32_t *rcc);
std::shared_ptr<NetObj> CreateMobileDeviceFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
std::shared_ptr<NetObj> CreateChassisFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                 uint32_t *rcc);
std::shared_ptr<NetObj> CreateChassisFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// Through its gateway a sensor reads what the node offers, so the node must
// be the user's to read.
uint32_t CheckNewSensorGateway(const NewObjectRequest &r, json_t *request, uint32_t userId, CreationRefusal *refusal);
