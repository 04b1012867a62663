// How clients create the objects of this folder's classes that need more
// than the request's name, one function for each request form (the
// creation entries of ovcore-objects-class-registry.h), and what a new
// asset reads before the checks and leaves behind once accepted.
//
// Thread-safety: as the steps of ovcore-objects-create-steps.h.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <utility>

class NetObj;
class OVCPMessage;
struct NewObjectRequest;
typedef struct json_t json_t;

// The attributes were checked by the message form before.
std::shared_ptr<NetObj> CreateAssetFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response, uint32_t *rcc);
// Reads the attributes into r and refuses, changing nothing, when a
// mandatory one is missing or a value is refused.
std::shared_ptr<NetObj> CreateAssetFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
// The object or component a new asset is to describe.
void ReadNewAssetLinks(NewObjectRequest *r, json_t *request);
// The new asset's initial attributes go to the asset change log.
void RecordNewAsset(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object, bool createStatusDci, uint32_t userId);
// LinkNewObjectToAssets with no session to name in the links' records.
std::pair<uint32_t, String> LinkNewObjectToAssetsOfRequest(const NewObjectRequest &r, const std::shared_ptr<NetObj> &object,
                                                           uint32_t userId);
std::shared_ptr<NetObj> CreateRackFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response, uint32_t *rcc);
std::shared_ptr<NetObj> CreateRackFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
std::shared_ptr<NetObj> CreateServicePrototypeFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *response,
                                                          uint32_t *rcc);
std::shared_ptr<NetObj> CreateServicePrototypeFromJson(NewObjectRequest *r, json_t *request, json_t **conflicts, uint32_t *rcc);
