// Passive elements of racks and rooms created, changed and removed: the two
// kinds of holder answer alike and differ only in their class, their path
// and the noun of their audit records.
#include "object-requests.h"
#include "rack-room-layouts.h"
#include "result-answers.h"

#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-objects-access-rights.h>

#include <ovrcc.h>

namespace
{
struct PassiveElementHolder
{
   int objectClass;
   const char *otherClassReason;
   // Between the object and "passive-elements" in the element's path.
   const wchar_t *pathSegment;
   const wchar_t *noun;
};

const PassiveElementHolder RACK_HOLDER = {OBJECT_RACK, "Object is not a rack", L"rack-layout", L"rack"};
const PassiveElementHolder ROOM_HOLDER = {OBJECT_ROOM, "Object is not a room", L"floor-plan", L"room"};

enum PassiveElementOperation : uint32_t
{
   CREATE_PASSIVE_ELEMENT = 0x1,
   UPDATE_PASSIVE_ELEMENT = 0x2,
   DELETE_PASSIVE_ELEMENT = 0x4
};

const ResultAnswer PASSIVE_ELEMENT_ANSWERS[] = {
   {RCC_INVALID_OBJECT_ID, UPDATE_PASSIVE_ELEMENT | DELETE_PASSIVE_ELEMENT, 404, nullptr},
};

// A definition the holder refuses is the client's to mend; a removal the
// holder fails otherwise than by not knowing the element is not.
int AnswerPassiveElementFailure(Context *context, uint32_t operation, uint32_t rcc)
{
   if (operation == DELETE_PASSIVE_ELEMENT)
      return AnswerResult(context, PASSIVE_ELEMENT_ANSWERS, operation, rcc, "Internal error", 500);
   return AnswerResult(context, PASSIVE_ELEMENT_ANSWERS, operation, rcc, "Invalid passive element definition", 400);
}

// The rack or room the request addresses, when the user may modify it, and
// the ":element-id" when the caller asks for one; else null with the status
// to answer.
template <typename Holder>
std::shared_ptr<Holder> OpenPassiveElementRequest(Context *context, const PassiveElementHolder &kind, uint32_t *elementId, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, OBJECT_ACCESS_MODIFY, OBJECT_ACCESS_MODIFY, status);
   if (object == nullptr)
      return nullptr;
   if (object->getObjectClass() != kind.objectClass)
   {
      context->setErrorResponse(kind.otherClassReason);
      *status = 400;
      return nullptr;
   }
   if (elementId != nullptr)
   {
      *elementId = context->getPlaceholderValueAsUInt32(L"element-id", 0);
      if (*elementId == 0)
      {
         *status = 400;
         return nullptr;
      }
   }
   return std::static_pointer_cast<Holder>(object);
}

template <typename Holder>
int CreatePassiveElement(Context *context, const PassiveElementHolder &kind, const char *handlerName)
{
   int status;
   std::shared_ptr<Holder> holder = OpenPassiveElementRequest<Holder>(context, kind, nullptr, &status);
   if (holder == nullptr)
      return status;
   json_t *definition = RequireObjectDocument(context, handlerName);
   if (definition == nullptr)
      return 400;
   json_t *element = nullptr;
   uint32_t rcc = holder->createPassiveElementFromJson(definition, &element);
   if (rcc != RCC_SUCCESS)
      return AnswerPassiveElementFailure(context, CREATE_PASSIVE_ELEMENT, rcc);
   auto elementId = static_cast<uint32_t>(GetJsonInteger(element, "id"));
   context->writeAuditLog(L"OBJECTS", true, holder->getId(), L"Passive element [%u] added to %ls %ls [%u]", elementId, kind.noun,
                          holder->getName(), holder->getId());
   if (!StoreObjectChange(context, holder))
   {
      json_decref(element);
      return 503;
   }
   String location = String::format(L"/v1/objects/%u/%ls/passive-elements/%u", holder->getId(), kind.pathSegment, elementId);
   context->setResponseHeader(L"Location", location.cstr());
   return AnswerWithDocument(context, element, 201);
}

template <typename Holder>
int UpdatePassiveElement(Context *context, const PassiveElementHolder &kind, const char *handlerName)
{
   int status;
   uint32_t elementId;
   std::shared_ptr<Holder> holder = OpenPassiveElementRequest<Holder>(context, kind, &elementId, &status);
   if (holder == nullptr)
      return status;
   json_t *definition = RequireObjectDocument(context, handlerName);
   if (definition == nullptr)
      return 400;
   json_t *element = nullptr;
   uint32_t rcc = holder->updatePassiveElementFromJson(elementId, definition, &element);
   if (rcc != RCC_SUCCESS)
      return AnswerPassiveElementFailure(context, UPDATE_PASSIVE_ELEMENT, rcc);
   context->writeAuditLog(L"OBJECTS", true, holder->getId(), L"Passive element [%u] of %ls %ls [%u] changed", elementId, kind.noun,
                          holder->getName(), holder->getId());
   if (!StoreObjectChange(context, holder))
   {
      json_decref(element);
      return 503;
   }
   return AnswerWithDocument(context, element, 200);
}

template <typename Holder>
int DeletePassiveElement(Context *context, const PassiveElementHolder &kind)
{
   int status;
   uint32_t elementId;
   std::shared_ptr<Holder> holder = OpenPassiveElementRequest<Holder>(context, kind, &elementId, &status);
   if (holder == nullptr)
      return status;
   uint32_t rcc = holder->deletePassiveElement(elementId);
   if (rcc != RCC_SUCCESS)
      return AnswerPassiveElementFailure(context, DELETE_PASSIVE_ELEMENT, rcc);
   context->writeAuditLog(L"OBJECTS", true, holder->getId(), L"Passive element [%u] removed from %ls %ls [%u]", elementId, kind.noun,
                          holder->getName(), holder->getId());
   return StoreObjectChange(context, holder) ? 204 : 503;
}
} // namespace

int H_RackPassiveElementCreate(Context *context)
{
   return CreatePassiveElement<Rack>(context, RACK_HOLDER, "H_RackPassiveElementCreate");
}

int H_RackPassiveElementUpdate(Context *context)
{
   return UpdatePassiveElement<Rack>(context, RACK_HOLDER, "H_RackPassiveElementUpdate");
}

int H_RackPassiveElementDelete(Context *context) { return DeletePassiveElement<Rack>(context, RACK_HOLDER); }

int H_RoomPassiveElementCreate(Context *context)
{
   return CreatePassiveElement<Room>(context, ROOM_HOLDER, "H_RoomPassiveElementCreate");
}

int H_RoomPassiveElementUpdate(Context *context)
{
   return UpdatePassiveElement<Room>(context, ROOM_HOLDER, "H_RoomPassiveElementUpdate");
}

int H_RoomPassiveElementDelete(Context *context) { return DeletePassiveElement<Room>(context, ROOM_HOLDER); }
