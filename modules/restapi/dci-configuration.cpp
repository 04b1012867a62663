// The data collection configuration of one object through the items' own
// JSON forms: the owner checks, the defaults of a new item, the notices to
// the owner's listeners and the audit records of every change.
#include "dci-configuration.h"
#include "named-object-rights.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-owner.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-dc-services-data-types.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-kernel-client-notifications.h>
#include <ovcore-kernel-ids.h>
#include <ovrcc.h>

#include <string>
#include <strings.h>

namespace
{
// Reading the configuration needs both rights.
constexpr uint64_t READ_CONFIGURATION_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_DC_CONFIG;

// The handlers below all start here. Null means the request is already decided and the caller
// returns *status as it stands.
std::shared_ptr<DataCollectionOwner> GetDataCollectionOwnerForRequest(Context *context, uint64_t rights, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, rights, rights, status);
   if (object == nullptr)
      return nullptr;
   // This test has to come before the cast below, because static_pointer_cast checks nothing at
   // run time. Targets and templates pass; an object of another class gets 400.
   if (!object->isDataCollectionTarget() && (object->getObjectClass() != OBJECT_TEMPLATE))
   {
      context->setErrorResponse("Object does not support data collection");
      *status = 400;
      return nullptr;
   }
   return std::static_pointer_cast<DataCollectionOwner>(object);
}

// A path without the identifier gives 0, which is left to the owner's lookup to turn down.
uint32_t RequestedItemId(Context *context)
{
   return context->getPlaceholderValueAsUInt32(L"dci-id", 0);
}

// DCO_TYPE_ITEM or DCO_TYPE_TABLE as the document's "type" names it (an
// item when it names none), or DCO_TYPE_GENERIC for any other name.
int RequestedItemType(json_t *document)
{
   // json_string_value gives null for a member that is absent or not a string, so both {} and
   // {"type": 5} ask for an item. Case does not matter: "Table" asks for a table.
   const char *type = json_string_value(json_object_get(document, "type"));
   if ((type == nullptr) || (strcasecmp(type, "item") == 0))
      return DCO_TYPE_ITEM;
   return (strcasecmp(type, "table") == 0) ? DCO_TYPE_TABLE : DCO_TYPE_GENERIC;
}

// True when a string "type" names the kind the item is not.
bool NamesOtherType(json_t *document, const DCObject &item)
{
   const char *type = json_string_value(json_object_get(document, "type"));
   if (type == nullptr)
      return false;
   // Only the name of the opposite kind counts. For a table, "item" gives true, while "table" or
   // an unknown name gives false and the update goes on with the type unchanged.
   return strcasecmp(type, (item.getType() == DCO_TYPE_TABLE) ? "item" : "table") == 0;
}

// 400 naming the member the item cannot take, the value given and what
// the item's rule says beyond it.
int RefuseItemDefinition(Context *context, json_t *document, const RefusedJsonMember &refused)
{
   // A member given as JSON null is still found here, so it is reported as a value the item cannot
   // take; only a member missing from the document is "required". A missing "name", for example,
   // reads: Invalid data collection item definition: "name" is required.
   json_t *value = json_object_get(document, refused.member);
   std::string reason = std::string("Invalid data collection item definition: \"") + refused.member + "\" ";
   if (value == nullptr)
   {
      reason += "is required";
   }
   else
   {
      reason += "cannot be " + RefusedValueText(value);
   }
   if (refused.reason != nullptr)
      reason += std::string(" (") + refused.reason + ")";
   context->setErrorResponse(reason.c_str());
   return 400;
}

// Null when the database refused the item's identifier.
DCObject *NewItem(const std::shared_ptr<DataCollectionOwner> &owner, int type)
{
   // The identifier is taken first, so a failure here leaves no half-made item to free.
   uint32_t id = CreateUniqueId(IDG_ITEM);
   if (id == 0)
      return nullptr;
   // These are only starting values; the creation handler lays the client's document over them
   // before the item joins its owner. The caller owns the returned pointer until then.
   if (type == DCO_TYPE_TABLE)
      return new DCTable(id, L"unnamed", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner);
   return new DCItem(id, L"unnamed", DCI_ORIGIN_INTERNAL, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                     nullptr, owner);
}
} // namespace

int H_DataCollectionConfigurationList(Context *context)
{
   int status;
   std::shared_ptr<DataCollectionOwner> owner = GetDataCollectionOwnerForRequest(context, READ_CONFIGURATION_RIGHTS, &status);
   if (owner == nullptr)
      return status;
   // The returned array belongs to this handler, and the unique_ptr frees it on return. The list
   // is asked for on behalf of the requesting user.
   std::unique_ptr<SharedObjectArray<DCObject>> items(owner->getAllDCObjects(context->getUserId()));
   json_t *answer = json_array();
   // json_array_append_new takes over the reference toJson returns, so nothing is released here.
   for (int i = 0; i < items->size(); i++)
      json_array_append_new(answer, items->get(i)->toJson());
   return AnswerWithDocument(context, answer, 200);
}

int H_DataCollectionConfigurationGet(Context *context)
{
   int status;
   std::shared_ptr<DataCollectionOwner> owner = GetDataCollectionOwnerForRequest(context, READ_CONFIGURATION_RIGHTS, &status);
   if (owner == nullptr)
      return status;
   // The user's identifier goes into the lookup, and a null result is answered 404 without a
   // reason text.
   std::shared_ptr<DCObject> item = owner->getDCObjectById(RequestedItemId(context), context->getUserId());
   if (item == nullptr)
      return 404;
   return AnswerWithDocument(context, item->toJson(), 200);
}

// Checks run from the cheapest to the one that needs an item: owner and right, document, type,
// references, then the definition itself. A request refused before NewItem uses up no identifier.
int H_DataCollectionConfigurationCreate(Context *context)
{
   int status;
   std::shared_ptr<DataCollectionOwner> owner = GetDataCollectionOwnerForRequest(context, OBJECT_ACCESS_MODIFY, &status);
   if (owner == nullptr)
      return status;
   json_t *document = RequireObjectDocument(context, "H_DataCollectionConfigurationCreate");
   if (document == nullptr)
      return 400;
   int type = RequestedItemType(document);
   // DCO_TYPE_GENERIC is used here only as the mark of an unknown name; no item is made with it.
   if (type == DCO_TYPE_GENERIC)
   {
      context->setErrorResponse("Invalid DCI type (must be \"item\" or \"table\")");
      return 400;
   }

   // Null stands for the current item, as none exists yet; the update handler passes the item it
   // is about to change.
   status = RefuseUnusableItemReferences(context, nullptr, document, OBJECT_ACCESS_MODIFY);
   if (status != 0)
      return status;
   DCObject *item = NewItem(owner, type);
   if (item == nullptr)
      return 503;
   // The identifier is kept apart because the raw pointer is not used once the owner has the item;
   // the steps after addDCObject work from id.
   uint32_t id = item->getId();
   RefusedJsonMember refused;
   // Until addDCObject succeeds the item belongs to this function, so both failure paths before
   // that point must delete it.
   if (item->updateFromJSON(document, true, &refused) != RCC_SUCCESS)
   {
      delete item;
      return RefuseItemDefinition(context, document, refused);
   }
   if (!owner->addDCObject(item, false, true))
   {
      delete item;
      return 500;
   }
   owner->applyDCIChanges(false);

   // The item is already in the owner when the save runs, so a failed save has to be undone by
   // hand.
   if (!StoreObjectChange(context, owner))
   {
      // A creation answered 503 leaves nothing behind for a later save.
      owner->deleteDCObject(id, true, 0);
      // The removal is applied the same way as the addition was, so that the owner does not keep
      // the addition in effect.
      owner->applyDCIChanges(false);
      return 503;
   }

   // The item is read back from the owner, so the answer and the audit record show the values it
   // holds, defaults included. Should it be gone by now, the answer is still 201, with an empty
   // object.
   std::shared_ptr<DCObject> added = owner->getDCObjectById(id, 0);
   json_t *answer = (added != nullptr) ? added->toJson() : json_object();
   context->writeAuditLogWithValues(L"OBJECTS", true, owner->getId(), nullptr, answer,
                                    L"Data collection configuration item [%u] created on object %ls [%u]", id, owner->getName(), owner->getId());
   wchar_t location[128];
   // Owner 12 and item 345 give /v1/objects/12/data-collection/configuration/345. With two
   // identifiers of ten digits the path takes 63 characters, well within the buffer.
   swprintf(location, sizeof(location) / sizeof(location[0]), L"/v1/objects/%u/data-collection/configuration/%u", owner->getId(), id);
   context->setResponseHeader(L"Location", location);
   return AnswerWithDocument(context, answer, 201);
}

int H_DataCollectionConfigurationUpdate(Context *context)
{
   int status;
   std::shared_ptr<DataCollectionOwner> owner = GetDataCollectionOwnerForRequest(context, OBJECT_ACCESS_MODIFY, &status);
   if (owner == nullptr)
      return status;
   json_t *document = RequireObjectDocument(context, "H_DataCollectionConfigurationUpdate");
   if (document == nullptr)
      return 400;
   std::shared_ptr<DCObject> item = owner->getDCObjectById(RequestedItemId(context), context->getUserId());
   if (item == nullptr)
      return 404;
   // The type is compared before anything is touched, so a refusal here leaves the item as it was.
   if (NamesOtherType(document, *item))
   {
      context->setErrorResponse("DCI type cannot be changed");
      return 400;
   }

   status = RefuseUnusableItemReferences(context, item.get(), document, OBJECT_ACCESS_MODIFY);
   if (status != 0)
      return status;
   // This copy must be taken before the update, since it serves twice: as the old value in the
   // audit record and as the document that restores the item when the save fails. Each way out
   // below releases it.
   json_t *oldValue = item->toJson();
   RefusedJsonMember refused;
   if (item->updateFromJSON(document, false, &refused) != RCC_SUCCESS)
   {
      json_decref(oldValue);
      return RefuseItemDefinition(context, document, refused);
   }
   // Listeners are told before the save, so a failed save needs a second notice once the old
   // values are back.
   NotifyClientsOnDCIUpdate(*owner, *item);
   owner->applyDCIChanges(true);
   if (!StoreObjectChange(context, owner))
   {
      // An update answered 503 leaves the item as it was for a later save.
      item->updateFromJSON(oldValue, false);
      // This repeats the notice and the apply step for the restored values; without them listeners
      // would go on showing the change that was turned down.
      NotifyClientsOnDCIUpdate(*owner, *item);
      owner->applyDCIChanges(true);
      json_decref(oldValue);
      return 503;
   }
   // The new value is taken from the item, not from the request, which may name only some members.
   // It is used in the audit record first and then handed to the answer, so only oldValue is
   // released here.
   json_t *newValue = item->toJson();
   context->writeAuditLogWithValues(L"OBJECTS", true, owner->getId(), oldValue, newValue,
                                    L"Data collection configuration item [%u] on object %ls [%u] updated", item->getId(), owner->getName(),
                                    owner->getId());
   json_decref(oldValue);
   return AnswerWithDocument(context, newValue, 200);
}

int H_DataCollectionConfigurationDelete(Context *context)
{
   int status;
   std::shared_ptr<DataCollectionOwner> owner = GetDataCollectionOwnerForRequest(context, OBJECT_ACCESS_MODIFY, &status);
   if (owner == nullptr)
      return status;
   uint32_t id = RequestedItemId(context);
   json_t *deleted = nullptr;
   // The save goes in as a callback, so this handler needs no undo of its own, unlike creation and
   // update. The lambda captures context and owner by reference and must not be kept beyond this
   // call. The item's last JSON form comes back in deleted for the audit record.
   uint32_t rcc = owner->deleteDCObjectOnceStored(id, context->getUserId(), [&] { return StoreObjectChange(context, owner); }, &deleted);
   if (rcc == RCC_SUCCESS)
   {
      owner->applyDCIChanges(false);
      context->writeAuditLogWithValues(L"OBJECTS", true, owner->getId(), deleted, nullptr,
                                       L"Data collection configuration item [%u] on object %ls [%u] deleted", id, owner->getName(),
                                       owner->getId());
      json_decref(deleted);
      return 204;
   }
   if (rcc == RCC_DB_FAILURE)
      return 503;
   // A refused deletion is audited as a failed operation before the 403.
   if (rcc == RCC_ACCESS_DENIED)
   {
      context->writeAuditLog(L"OBJECTS", false, owner->getId(),
                             L"Access denied on delete of data collection configuration item [%u] for object %ls [%u]", id, owner->getName(),
                             owner->getId());
      return 403;
   }
   // Any code not handled above ends as 404.
   return 404;
}
