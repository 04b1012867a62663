// Object categories: loaded from table object_categories, looked up, created and changed from JSON
// or a client message, deleted (with force, clearing them from objects), and sent to clients.
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-categories.h"
#include "ovcore-objects-index.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>

static SharedPointerIndex<ObjectCategory> s_categories;

static const wchar_t *const SELECT_CATEGORIES = L"SELECT id,name,icon,map_image FROM object_categories";

static std::shared_ptr<ObjectCategory> CategoryFromRow(db_result_t *result, int row)
{
   wchar_t name[MAX_OBJECT_CATEGORY_NAME];
   DBGetField(result, row, 1, name, MAX_OBJECT_CATEGORY_NAME);
   return std::make_shared<ObjectCategory>(DBGetFieldUInt32(result, row, 0), name, DBGetFieldGUID(result, row, 2),
                                           DBGetFieldGUID(result, row, 3));
}

bool LoadObjectCategories()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, SELECT_CATEGORIES);
   bool loaded = (result != nullptr);
   if (result != nullptr)
   {
      int count = DBGetNumRows(result);
      for (int row = 0; row < count; row++)
      {
         std::shared_ptr<ObjectCategory> category = CategoryFromRow(result, row);
         s_categories.put(category->id, category);
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return loaded;
}

std::shared_ptr<ObjectCategory> GetObjectCategory(uint32_t id)
{
   return s_categories.get(id);
}

std::shared_ptr<ObjectCategory> FindObjectCategoryByName(const wchar_t *name)
{
   return s_categories.find([name](ObjectCategory *category) { return ov_wcsicmp(category->name, name) == 0; });
}

static void NotifyCategoryUpdate(const ObjectCategory &category)
{
   OVCPMessage msg(CMD_OBJECT_CATEGORY_UPDATE, 0);
   category.fillMessage(&msg, VID_LIST_BASE);
   NotifyClientSessions(msg, L"Core.Objects");
}

static bool SaveCategory(db_handle_t *hdb, const ObjectCategory &category)
{
   static const wchar_t *const columns[] = {L"name", L"icon", L"map_image", nullptr};
   DBStatementOwner statement = DBPrepareMerge(hdb, L"object_categories", L"id", category.id, columns);
   if (statement == nullptr)
      return false;
   DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, category.name, DB_BIND_STATIC);
   DBBind(statement.get(), 2, DB_SQLTYPE_VARCHAR, category.icon);
   DBBind(statement.get(), 3, DB_SQLTYPE_VARCHAR, category.mapImage);
   DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, category.id);
   bool saved = DBExecute(statement.get());
   return saved;
}

static std::shared_ptr<ObjectCategory> ReadCategory(db_handle_t *hdb, uint32_t id)
{
   wchar_t query[96];
   swprintf(query, 96, L"%ls WHERE id=%u", SELECT_CATEGORIES, id);
   db_result_t *result = DBSelect(hdb, query);
   if (result == nullptr)
      return nullptr;
   std::shared_ptr<ObjectCategory> category = (DBGetNumRows(result) > 0) ? CategoryFromRow(result, 0) : nullptr;
   DBFreeResult(result);
   return category;
}

static uuid GuidMember(json_t *json, const char *member)
{
   const char *text = json_string_value(json_object_get(json, member));
   return (text != nullptr) ? uuid::parseA(text) : uuid::NULL_UUID;
}

uint32_t ModifyObjectCategory(uint32_t id, json_t *json, uint32_t *categoryId)
{
   const char *utf8Name = json_string_value(json_object_get(json, "name"));
   if (utf8Name == nullptr)
      return RCC_INVALID_CATEGORY_NAME;
   wchar_t name[MAX_OBJECT_CATEGORY_NAME];
   utf8_to_wchar(utf8Name, -1, name, MAX_OBJECT_CATEGORY_NAME);
   name[MAX_OBJECT_CATEGORY_NAME - 1] = 0;
   if (name[0] == 0)
      return RCC_INVALID_CATEGORY_NAME;

   if (id == 0)
      id = CreateUniqueId(IDG_OBJECT_CATEGORIES);
   if (id == 0)
      return RCC_DB_FAILURE;
   ObjectCategory category(id, name, GuidMember(json, "icon"), GuidMember(json, "mapImage"));

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = SaveCategory(hdb, category);
   std::shared_ptr<ObjectCategory> stored = saved ? ReadCategory(hdb, id) : nullptr;
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
      return RCC_DB_FAILURE;

   if (stored != nullptr)
   {
      s_categories.put(id, stored);
      NotifyCategoryUpdate(*stored);
   }
   *categoryId = id;
   return RCC_SUCCESS;
}

uint32_t ModifyObjectCategory(const OVCPMessage &request, uint32_t *categoryId)
{
   wchar_t name[MAX_OBJECT_CATEGORY_NAME];
   request.getFieldAsString(VID_NAME, name, MAX_OBJECT_CATEGORY_NAME);
   if (name[0] == 0)
      return RCC_INVALID_CATEGORY_NAME;

   uint32_t id = request.getFieldAsUInt32(VID_CATEGORY_ID);
   if (id == 0)
      id = CreateUniqueId(IDG_OBJECT_CATEGORIES);
   if (id == 0)
      return RCC_DB_FAILURE;
   auto category = std::make_shared<ObjectCategory>(id, name, request.getFieldAsGUID(VID_OBJECT_TOOL_GUID),
                                                    request.getFieldAsGUID(VID_MAP_IMAGE));

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool saved = SaveCategory(hdb, *category);
   DBConnectionPoolReleaseConnection(hdb);
   if (!saved)
      return RCC_DB_FAILURE;

   s_categories.put(id, category);
   *categoryId = id;
   NotifyCategoryUpdate(*category);
   return RCC_SUCCESS;
}

static std::unique_ptr<SharedObjectArray<NetObj>> ObjectsInCategory(uint32_t id)
{
   return g_idxObjectById.getObjects([id](NetObj *object) { return object->getCategoryId() == id; });
}

// The objects keep their category until its row is gone, so a failed delete
// leaves everything as it was.
uint32_t DeleteObjectCategory(uint32_t id, bool forceDelete)
{
   std::unique_ptr<SharedObjectArray<NetObj>> members = ObjectsInCategory(id);
   if (!forceDelete && (members->size() > 0))
      return RCC_CATEGORY_IN_USE;

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   bool deleted = ExecuteQueryOnObject(hdb, id, L"DELETE FROM object_categories WHERE id=?");
   DBConnectionPoolReleaseConnection(hdb);
   if (!deleted)
      return RCC_DB_FAILURE;

   members = ObjectsInCategory(id);
   for (int i = 0; i < members->size(); i++)
      members->get(i)->setCategoryId(0);
   s_categories.remove(id);
   NotifyClientSessions(NOTIFY_OBJECT_CATEGORY_DELETED, id, L"Core.Objects");
   return RCC_SUCCESS;
}

void ObjectCategoriesToMessage(OVCPMessage *msg)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   s_categories.forEach(
       [msg, &fieldId, &count](ObjectCategory *category)
       {
          category->fillMessage(msg, fieldId);
          fieldId += 10;
          count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   msg->setField(VID_NUM_ELEMENTS, count);
}

json_t *GetObjectCategoriesAsJson()
{
   json_t *list = json_array();
   s_categories.forEach(
       [list](ObjectCategory *category)
       {
          json_array_append_new(list, category->toJson());
          return EnumerationCallbackResult::CONTINUE;
       });
   return list;
}

json_t *GetObjectCategoryAsJson(uint32_t id)
{
   std::shared_ptr<ObjectCategory> category = s_categories.get(id);
   return (category != nullptr) ? category->toJson() : nullptr;
}
