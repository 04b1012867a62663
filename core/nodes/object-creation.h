// How clients create nodes, interfaces and network services, one function
// for each request form (the creation entries of
// ovcore-objects-class-registry.h), and what a node offers a new asset and a
// new network service leaves on its node.
//
// Thread-safety: as the steps of ovcore-objects-create-steps.h.
#pragma once

#include <cstdint>
#include <memory>

class NetObj;
class OVCPMessage;
struct NewObjectRequest;
typedef struct json_t json_t;

std::shared_ptr<NetObj> CreateNodeFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response, uint32_t *rcc);
std::shared_ptr<NetObj> CreateNodeFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// The node's primary name or address, and the parent its address gives.
void ReadNewNodeAddress(NewObjectRequest *r, json_t *request);
// A new asset may describe one of the node's components.
bool NodeHasComponent(const NetObj &node, const wchar_t *serial);
// The parent node creates, inserts and links the interface; null below
// anything but a node.
std::shared_ptr<NetObj> CreateInterfaceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                   uint32_t *rcc);
std::shared_ptr<NetObj> CreateInterfaceFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
std::shared_ptr<NetObj> CreateNetworkServiceFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                        uint32_t *rcc);
std::shared_ptr<NetObj> CreateNetworkServiceFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// The node's metric of the new service's status, when the client asked
// for one.
void RecordNewNetworkService(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId);
