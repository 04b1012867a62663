// The global functions that find monitored objects and look into them for
// the model: one object's full description, a search over the whole tree by
// name, address, class, parent and zone, and the reasons for an object's
// status. They only read, under the rights of the user they are given;
// objects that user may not read are refused by name and never listed.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>

class NetObj;

// The object "object" names when the user may read it; otherwise the
// refusal ("Object not found", "Access denied"), and object is left empty.
std::string FindReadableObject(json_t *arguments, uint32_t userId, std::shared_ptr<NetObj> *object);

std::string F_GetObject(json_t *arguments, uint32_t userId);
std::string F_FindObjects(json_t *arguments, uint32_t userId);
std::string F_ExplainObjectStatus(json_t *arguments, uint32_t userId);
