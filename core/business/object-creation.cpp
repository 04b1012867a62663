// Clients' creation of racks and business service prototypes, from a
// client message and from a JSON request.
#include "object-creation.h"

#include "ovcore-business-rack.h"
#include "ovcore-business-service.h"
#include "ovcore-objects-create-readings.h"
#include "ovcore-objects-create-steps.h"
#include "ovcore-objects-memory.h"

#include <ovcp-fields.h>
#include <ovcp.h>

std::shared_ptr<NetObj> CreateRackFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Rack>(r.name, request.getFieldAsUInt16(VID_HEIGHT), request.getFieldAsInt32(VID_WIDTH),
                                           request.getFieldAsInt32(VID_DEPTH)),
                          false, rcc);
}

std::shared_ptr<NetObj> CreateRackFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<Rack>(r->name, ReadIntegerMember(request, "height"), ReadIntegerMember(request, "width"),
                                           ReadIntegerMember(request, "depth")),
                          false, rcc);
}

std::shared_ptr<NetObj> CreateServicePrototypeFromMessage(const NewObjectRequest &r, const OVCPMessage &request, OVCPMessage *, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<BusinessServicePrototype>(r.name, request.getFieldAsUInt32(VID_INSTD_METHOD)), false, rcc);
}

std::shared_ptr<NetObj> CreateServicePrototypeFromJson(NewObjectRequest *r, json_t *request, json_t **, uint32_t *rcc)
{
   return InsertNewObject(MakeObject<BusinessServicePrototype>(r->name, ReadIntegerMember(request, "instanceDiscoveryMethod")), false, rcc);
}
