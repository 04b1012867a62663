// The object forms of the web API's answers. The effective-rights names are
// the web API's own vocabulary for the object access bits; clients and the
// AI functions name rights by them.
#include "object-forms.h"

#include <ovcore-nodes-json.h>
#include <ovcore-objects-classes.h>

#include <ovjson.h>
#include <ovtext.h>

#include <cstddef>

namespace
{
struct AccessRightName
{
   uint64_t bit;
   const char *name;
};

// In bit order, which is the order clients see them in.
const AccessRightName s_accessRightNames[] = {
   {OBJECT_ACCESS_READ, "read"},
   {OBJECT_ACCESS_MODIFY, "modify"},
   {OBJECT_ACCESS_CREATE, "createChildObjects"},
   {OBJECT_ACCESS_DELETE, "delete"},
   {OBJECT_ACCESS_READ_ALARMS, "viewAlarms"},
   {OBJECT_ACCESS_ACL, "accessControl"},
   {OBJECT_ACCESS_UPDATE_ALARMS, "updateAlarms"},
   {OBJECT_ACCESS_SEND_EVENTS, "sendEvents"},
   {OBJECT_ACCESS_CONTROL, "control"},
   {OBJECT_ACCESS_TERM_ALARMS, "terminateAlarms"},
   {OBJECT_ACCESS_PUSH_DATA, "pushData"},
   {OBJECT_ACCESS_CREATE_ISSUE, "createHelpdeskTicket"},
   {OBJECT_ACCESS_DOWNLOAD, "downloadFiles"},
   {OBJECT_ACCESS_UPLOAD, "uploadFiles"},
   {OBJECT_ACCESS_MANAGE_FILES, "manageFiles"},
   {OBJECT_ACCESS_MAINTENANCE, "controlMaintenanceMode"},
   {OBJECT_ACCESS_READ_AGENT, "readAgentData"},
   {OBJECT_ACCESS_READ_SNMP, "readSnmpData"},
   {OBJECT_ACCESS_SCREENSHOT, "takeScreenshot"},
   {OBJECT_ACCESS_EDIT_MAINT_JOURNAL, "editMaintenanceJournal"},
   {OBJECT_ACCESS_CONFIGURE_AGENT, "configureAgent"},
   {OBJECT_ACCESS_EDIT_COMMENTS, "editComments"},
   {OBJECT_ACCESS_EDIT_RESP_USERS, "manageResponsibleUsers"},
   {OBJECT_ACCESS_DELEGATED_READ, "delegatedRead"},
   {OBJECT_ACCESS_MANAGE_POLICIES, "managePolicies"},
   {OBJECT_ACCESS_MANAGE_INCIDENTS, "manageIncidents"},
   {OBJECT_ACCESS_READ_CREDENTIALS, "readCredentials"},
   {OBJECT_ACCESS_WEB_SERVICE_QUERY, "queryWebService"},
   {ACCESS_UPLOAD_DEVICE_CONFIG, "uploadDeviceConfig"},
   {OBJECT_ACCESS_READ_DEVICE_BACKUP, "readDeviceConfig"},
   {OBJECT_ACCESS_READ_DC_CONFIG, "readDataCollectionConfig"},
   {OBJECT_ACCESS_EXECUTE_SCRIPT, "executeScript"},
};
static_assert(sizeof(s_accessRightNames) / sizeof(s_accessRightNames[0]) == 32, "one name for each of the 32 object rights");

// The summary's members, written once for both its forms.
void WriteSummaryMembers(JsonTextWriter &out, const NetObj &object)
{
   out.name("id").integer(object.getId()).name("guid").text(object.getGuid().toString());
   out.name("class").textUTF8(object.getObjectClassNameA()).name("name").text(object.getName());
   out.name("alias").text(object.getAlias().cstr()).name("category").integer(object.getCategoryId());
   out.name("timestamp").timestamp(object.getLastModified()).name("status").integer(object.getStatus());
   InetAddress address = object.getPrimaryIpAddress();
   out.name("ipAddress");
   if (address.isValid())
   {
      json_t *json = address.toJson();
      out.document(json);
      json_decref(json);
   }
   else
   {
      out.null();
   }
   out.name("isInMaintenanceMode").boolean(object.isInMaintenanceMode());
   out.name("isMaintenanceApplicable").boolean(object.isMaintenanceApplicable());
   out.name("isMaintenanceScheduled").boolean(object.isMaintenanceScheduled());
}

json_t *Parsed(const JsonTextWriter &out)
{
   return json_loadb(out.written().data(), out.written().size(), 0, nullptr);
}
} // namespace

bool IsObjectVisible(const NetObj &object, uint32_t userId)
{
   return !object.isUnpublished() && !object.isDeleted() && object.checkAccessRights(userId, OBJECT_ACCESS_READ);
}

bool IsObjectVisibleWithRights(const NetObj &object, uint64_t rights)
{
   return !object.isUnpublished() && !object.isDeleted() && ((rights & OBJECT_ACCESS_READ) == OBJECT_ACCESS_READ);
}

json_t *ObjectSummaryToJson(const NetObj &object)
{
   JsonTextWriter out(512);
   out.beginObject();
   WriteSummaryMembers(out, object);
   out.endObject();
   return Parsed(out);
}

void WriteObjectSummaryWithRights(JsonTextWriter &out, const NetObj &object, uint64_t rights)
{
   out.beginObject();
   WriteSummaryMembers(out, object);
   out.name("effectiveRights").beginObject();
   for (const AccessRightName &right : s_accessRightNames)
      out.name(right.name).boolean((rights & right.bit) != 0);
   out.endObject().endObject();
}

json_t *AccessMaskToJson(uint64_t accessMask)
{
   json_t *json = json_object();
   for (const AccessRightName &right : s_accessRightNames)
      json_object_set_new(json, right.name, json_boolean((accessMask & right.bit) != 0));
   return json;
}

void AddEffectiveRights(json_t *json, const NetObj &object, uint32_t userId)
{
   json_object_set_new(json, "effectiveRights", AccessMaskToJson(object.getUserRights(userId)));
}

json_t *ObjectSummaryWithRights(const NetObj &object, uint32_t userId)
{
   JsonTextWriter out(2048);
   WriteObjectSummaryWithRights(out, object, object.getUserRights(userId));
   return Parsed(out);
}

json_t *ObjectFullJson(NetObj &object, uint64_t accessMask)
{
   bool withCredentials = MayReadCredentials(accessMask);
   json_t *json = withCredentials ? object.toJson(NODE_JSON_SECRETS) : ObjectJsonWithoutSecrets(object, 0);
   json_object_set_new(json, "effectiveRights", AccessMaskToJson(accessMask));
   return json;
}

json_t *ObjectFullJsonForUser(NetObj &object, uint32_t userId)
{
   return ObjectFullJson(object, object.getUserRights(userId));
}

json_t *PartialObjectDetails(const NetObj &object, uint64_t accessMask)
{
   json_t *json = ObjectSummaryToJson(object);
   json_object_set_new(json, "effectiveRights", AccessMaskToJson(accessMask));
   if (object.getObjectClass() != OBJECT_NODE)
      json_object_set_new(json, "ipAddress", json_null());
   json_object_set_new(json, "nameOnMap", json_string_w(object.getNameOnMap().cstr()));
   json_object_set_new(json, "comments", json_string_w(object.getComments().cstr()));
   json_object_set_new(json, "mapImage", json_string_w(object.getMapImage().toString()));
   json_object_set_new(json, "drilldownObjectId", json_integer(object.getDrillDownObjectId()));
   json_object_set_new(json, "partial", json_boolean(true));
   return json;
}
