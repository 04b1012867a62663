// The last values of a list of items across objects, for dashboards and
// network maps that show values of many objects at once. A user who may not
// read an item's object may still get its value through a map or dashboard
// that shows that item and that the user may read (delegated read). Each
// object is looked up and its rights tested once per request.
#include "datacoll.h"

#include <ovcore-classes-delegate.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <ovjson.h>
#include <ovsrv-dci-types.h>
#include <ovtable.h>
#include <ovunicode-string.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr size_t MAX_ITEMS = 500;
// Longest column name and instance a cell is looked up by, in characters.
constexpr size_t COLUMN_NAME_LENGTH = 63;
constexpr size_t INSTANCE_LENGTH = 1023;

struct BulkDciItem
{
   uint32_t objectId;
   uint32_t dciId;
   std::wstring column;
   std::wstring instance;
};

struct CachedObject
{
   std::shared_ptr<NetObj> object;
   bool read;
   bool delegatedRead;
};

std::wstring TextField(json_t *document, const char *field, size_t maxLength)
{
   json_t *value = json_object_get(document, field);
   std::wstring text = json_is_string(value) ? UTF8ToWide(json_string_value(value)) : std::wstring();
   if (text.size() > maxLength)
      text.resize(maxLength);
   return text;
}

// 0 with every item read, or the status of the first bad one.
int ReadItems(Context *context, json_t *request, std::vector<BulkDciItem> *items)
{
   json_t *array = json_object_get(request, "items");
   if (!json_is_array(array))
   {
      context->setErrorResponse("Missing or invalid \"items\" array");
      return 400;
   }
   if (json_array_size(array) > MAX_ITEMS)
   {
      char reason[64];
      snprintf(reason, sizeof(reason), "Too many items (maximum is %d)", static_cast<int>(MAX_ITEMS));
      context->setErrorResponse(reason);
      return 400;
   }
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      BulkDciItem item{JsonIdentifier(json_object_get(element, "objectId")), JsonIdentifier(json_object_get(element, "dciId")),
                       TextField(element, "column", COLUMN_NAME_LENGTH), TextField(element, "instance", INSTANCE_LENGTH)};
      if ((item.objectId == 0) || (item.dciId == 0))
      {
         context->setErrorResponse("Each item must have positive integer \"objectId\" and \"dciId\"");
         return 400;
      }
      if (item.column.empty() != item.instance.empty())
      {
         context->setErrorResponse("Table cell selection requires both \"column\" and \"instance\"");
         return 400;
      }
      items->push_back(std::move(item));
   }
   return 0;
}

// Network maps and dashboards keep the set of items they show.
bool KeepsReferencedDcis(const NetObj &object)
{
   return (object.getAsDelegate() != nullptr) || (object.getObjectClass() == OBJECT_NETWORKMAP);
}

bool ReferencesDci(const NetObj &delegate, uint32_t dciId)
{
   if (delegate.getAsDelegate() != nullptr)
      return delegate.getAsDelegate()->isItemShown(dciId);
   return static_cast<const NetworkMap &>(delegate).getDciReferenceCount(dciId) > 0;
}

// 0 with the delegate set (empty when the request names none), or the
// status that ends the request.
int ReadDelegate(Context *context, json_t *request, std::shared_ptr<NetObj> *delegate)
{
   json_t *value = json_object_get(request, "delegate");
   if ((value == nullptr) || json_is_null(value))
      return 0;
   uint32_t delegateId = JsonIdentifier(value);
   if (delegateId == 0)
   {
      context->setErrorResponse("Invalid \"delegate\" object ID");
      return 400;
   }
   *delegate = FindObjectById(delegateId);
   if (*delegate == nullptr)
   {
      context->setErrorResponse("Delegate object not found");
      return 404;
   }
   if (!(*delegate)->checkAccessRights(context->getUserId(), OBJECT_ACCESS_READ))
   {
      context->writeAuditLog(L"OBJECTS", false, delegateId, L"Access denied on reading DCI values through network map or dashboard");
      return 403;
   }
   if (!KeepsReferencedDcis(**delegate))
   {
      context->setErrorResponse("Delegate object must be a network map or dashboard");
      return 400;
   }
   return 0;
}

class BulkValueReader
{
 public:
   BulkValueReader(uint32_t userId, std::shared_ptr<NetObj> delegate) : m_userId(userId), m_delegate(std::move(delegate)) {}

   // Writes the item's value element, its index last; false, writing
   // nothing, with the reason it has none.
   bool write(const BulkDciItem &item, size_t index, JsonTextWriter &out, const char **reason)
   {
      const CachedObject &entry = lookUp(item.objectId);
      if (entry.object == nullptr)
      {
         *reason = "Object not found";
         return false;
      }
      if (!entry.read && !(entry.delegatedRead && ReferencesDci(*m_delegate, item.dciId)))
      {
         *reason = "Access denied";
         return false;
      }
      if (!entry.object->isDataCollectionTarget())
      {
         *reason = "Object is not data collection target";
         return false;
      }
      std::shared_ptr<DCObject> dci = static_cast<DataCollectionTarget &>(*entry.object).getDCObjectById(item.dciId, m_userId, true);
      if (dci == nullptr)
      {
         *reason = "DCI not found";
         return false;
      }
      if (!item.column.empty() && (dci->getType() == DCO_TYPE_TABLE))
      {
         writeCellValue(*dci, item, index, out);
         return true;
      }
      out.beginObject();
      dci->writeLastValue(out);
      out.name("index").integer(static_cast<int64_t>(index)).endObject();
      return true;
   }

 private:
   const CachedObject &lookUp(uint32_t objectId)
   {
      auto cached = m_objects.find(objectId);
      if (cached != m_objects.end())
         return cached->second;
      CachedObject entry{FindObjectById(objectId), false, false};
      if (entry.object != nullptr)
      {
         entry.read = entry.object->checkAccessRights(m_userId, OBJECT_ACCESS_READ);
         entry.delegatedRead =
             !entry.read && (m_delegate != nullptr) && entry.object->checkAccessRights(m_userId, OBJECT_ACCESS_DELEGATED_READ);
      }
      return m_objects.emplace(objectId, std::move(entry)).first->second;
   }

   // The cell replaces the table's value in its report, which is built as a
   // document for that; a missing table, column or row leaves the element
   // without a time.
   static void writeCellValue(DCObject &dci, const BulkDciItem &item, size_t index, JsonTextWriter &out)
   {
      json_t *value = dci.lastValueToJSON();
      setCellValue(value, static_cast<const DCTable &>(dci), item);
      json_object_set_new(value, "index", json_integer(static_cast<json_int_t>(index)));
      out.document(value);
      json_decref(value);
   }

   static void setCellValue(json_t *value, const DCTable &dci, const BulkDciItem &item)
   {
      Timestamp timestamp;
      std::shared_ptr<Table> table = dci.getLastValue(&timestamp);
      int column = (table != nullptr) ? table->getColumnIndex(item.column.c_str()) : -1;
      int row = (column >= 0) ? table->findRowByInstance(item.instance.c_str()) : -1;
      if (row < 0)
      {
         json_object_set_new(value, "timestamp", json_null());
         return;
      }
      json_object_set_new(value, "dataType", json_string_w(CodeToText(table->getColumnDataType(column), g_dciDataTypeNames, L"int32")));
      json_object_set_new(value, "value", json_string_w(table->getAsString(row, column, L"")));
      json_object_set_new(value, "timestamp", json_timestamp_ms_or_null(timestamp.asMilliseconds()));
   }

   uint32_t m_userId;
   std::shared_ptr<NetObj> m_delegate;
   std::map<uint32_t, CachedObject> m_objects;
};

struct ItemError
{
   size_t index;
   const char *reason;
};
} // namespace

int H_DataCollectionCurrentValuesBulk(Context *context)
{
   json_t *request = RequireRequestObject(context, "H_DataCollectionCurrentValuesBulk");
   if (request == nullptr)
      return 400;
   std::vector<BulkDciItem> items;
   int status = ReadItems(context, request, &items);
   std::shared_ptr<NetObj> delegate;
   if (status == 0)
      status = ReadDelegate(context, request, &delegate);
   if (status != 0)
      return status;

   BulkValueReader reader(context->getUserId(), delegate);
   JsonTextWriter out(items.size() * LAST_VALUE_BYTES + 64);
   out.beginObject().name("values").beginArray();
   std::vector<ItemError> errors;
   for (size_t index = 0; index < items.size(); index++)
   {
      const char *reason = nullptr;
      if (!reader.write(items[index], index, out, &reason))
         errors.push_back({index, reason});
   }
   out.endArray().name("errors").beginArray();
   for (const ItemError &error : errors)
      out.beginObject().name("index").integer(static_cast<int64_t>(error.index)).name("reason").textUTF8(error.reason).endObject();
   out.endArray().endObject();
   return AnswerWithText(context, out, 200);
}
