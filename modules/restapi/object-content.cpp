// The content of dashboards and network maps: the members of the object's
// JSON form that make up what it shows, read and replaced together.
#include "object-properties.h"
#include "object-requests.h"
#include "result-answers.h"

#include <ovcore-nodes-json.h>
#include <ovlog.h>

#include <initializer_list>

#define DEBUG_TAG L"restapi"

namespace
{
struct ContentKind
{
   // As reasons name the group.
   const wchar_t *group;
   std::initializer_list<int> classes;
   std::initializer_list<const char *> members;
   const char *handlerName;
   const char *invalidReason;
   const wchar_t *auditText;
};

const ContentKind DASHBOARD = {L"dashboard",
                               {OBJECT_DASHBOARD, OBJECT_DASHBOARDTEMPLATE},
                               {"numColumns", "scrollable", "displayPriority", "forcedContextObjectId", "elements"},
                               "H_ObjectDashboardUpdate",
                               "Invalid dashboard content in request",
                               L"Modified dashboard content of object %ls [%u]"};

const ContentKind NETWORK_MAP = {
    L"map",
    {OBJECT_NETWORKMAP},
    {"mapType",          "layout",          "flags",          "seedObjects",        "discoveryRadius",
     "defaultLinkColor", "defaultLinkColorSource", "defaultLinkRouting", "defaultLinkWidth", "defaultLinkStyle",
     "objectDisplayMode", "backgroundColor", "background",     "backgroundLatitude", "backgroundLongitude",
     "backgroundZoom",   "filter",          "linkScript",     "width",              "height",
     "canvasType",       "initialViewMode", "displayPriority", "linkMergeThreshold", "elements",
     "links"},
    "H_ObjectNetworkMapUpdate",
    "Invalid network map content in request",
    L"Modified network map content of object %ls [%u]"};

// The kind's members that the source holds, copied into a new object.
json_t *ContentMembers(const ContentKind &kind, json_t *source)
{
   json_t *content = json_object();
   for (const char *member : kind.members)
   {
      json_t *value = json_object_get(source, member);
      if (value != nullptr)
         json_object_set(content, member, value);
   }
   return content;
}

// The object of the request, of one of the kind's classes.
std::shared_ptr<NetObj> OpenContentObject(Context *context, const ContentKind &kind, uint64_t rights, int *status)
{
   std::shared_ptr<NetObj> object = GetObjectForRequest(context, rights, rights, status);
   if (object == nullptr)
      return nullptr;
   for (int objectClass : kind.classes)
   {
      if (object->getObjectClass() == objectClass)
         return object;
   }
   *status = AnswerFormattedReason(context, 400, L"Property group %ls does not apply to object class %ls", kind.group,
                                   object->getObjectClassNameW());
   return nullptr;
}

int ReadContent(Context *context, const ContentKind &kind)
{
   int status;
   std::shared_ptr<NetObj> object = OpenContentObject(context, kind, OBJECT_ACCESS_READ, &status);
   if (object == nullptr)
      return status;
   json_t *json = ObjectJsonWithoutSecrets(*object, 0);
   json_t *content = ContentMembers(kind, json);
   json_decref(json);
   return AnswerWithDocument(context, content, 200);
}

int ReplaceContent(Context *context, const ContentKind &kind)
{
   int status;
   std::shared_ptr<NetObj> object = OpenContentObject(context, kind, OBJECT_ACCESS_MODIFY, &status);
   if (object == nullptr)
      return status;
   json_t *document = RequireObjectDocument(context, kind.handlerName);
   if (document == nullptr)
      return 400;

   json_t *change = ContentMembers(kind, document);
   json_t *oldValue = ObjectAuditJson(*object);
   uint32_t rcc = object->modifyFromJSON(change, context);
   json_decref(change);
   if (rcc != RCC_SUCCESS)
   {
      json_decref(oldValue);
      ovlog_debug_tag(DEBUG_TAG, 6, L"%hs: modifyFromJSON failed for object %ls [%u] with RCC %u", kind.handlerName, object->getName(),
                      object->getId(), rcc);
      context->setErrorResponse(kind.invalidReason);
      return 400;
   }
   AuditObjectChange(context, *object, oldValue, kind.auditText);
   if (!StoreObjectChange(context, object))
      return 503;
   return AnswerWithDocument(context, ChangedObjectJson(*object, context->getUserId()), 200);
}
} // namespace

int H_ObjectDashboardGet(Context *context) { return ReadContent(context, DASHBOARD); }
int H_ObjectDashboardUpdate(Context *context) { return ReplaceContent(context, DASHBOARD); }
int H_ObjectNetworkMapGet(Context *context) { return ReadContent(context, NETWORK_MAP); }
int H_ObjectNetworkMapUpdate(Context *context) { return ReplaceContent(context, NETWORK_MAP); }
