// What a policy is for clients, exports and imports: its message, JSON and
// import forms, and the message that installs it on an agent.
#include "ovcore-comm-agent-policy.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovconfig.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <cstdlib>
#include <cstring>

// Holds one policy in memory and converts it between client messages, import and export records
// and the message an agent installs it from. The lock covers content, version, flags and change
// time, which edits may replace while others read them. The content is a UTF-8 buffer owned by the
// policy: replacing it frees the old one, and readers outside get a copy. Hooks for additional
// data run after the common part of an import or export, with the lock already released.
GenericAgentPolicy::GenericAgentPolicy(const uuid &guid, const wchar_t *type, uint32_t ownerId)
    : m_ownerId(ownerId), m_guid(guid), m_lastModified(time(nullptr))
{
   m_name[0] = 0;
   wcslcpy(m_type, type, MAX_POLICY_TYPE);
}

// A policy made by name gets a new GUID. The name is set in the body because the other constructor
// empties it.
GenericAgentPolicy::GenericAgentPolicy(const wchar_t *name, const wchar_t *type, uint32_t ownerId)
    : GenericAgentPolicy(uuid::generate(), type, ownerId)
{
   wcslcpy(m_name, name, MAX_POLICY_NAME);
}

GenericAgentPolicy::~GenericAgentPolicy()
{
   free(m_content);
}

uint32_t GenericAgentPolicy::getVersion() const
{
   LockGuard guard(m_lock);
   return m_version;
}

uint32_t GenericAgentPolicy::getFlags() const
{
   LockGuard guard(m_lock);
   return m_flags;
}

// The caller owns the copy and must free it; null means the policy has no content.
char *GenericAgentPolicy::copyContent() const
{
   LockGuard guard(m_lock);
   return (m_content != nullptr) ? strdup(m_content) : nullptr;
}

// Takes no lock; the JSON import calls it with the lock held. The text must not be the policy's
// own buffer, which is freed before the copy is made.
void GenericAgentPolicy::setContent(const char *content)
{
   free(m_content);
   m_content = (content != nullptr) ? strdup(content) : nullptr;
}

// The fallback is used when the owner no longer exists.
String GenericAgentPolicy::getOwnerName(const wchar_t *fallback) const
{
   std::shared_ptr<NetObj> owner = FindObjectById(m_ownerId);
   return String((owner != nullptr) ? owner->getName() : fallback);
}

// The comparison is case-sensitive. Zero means no number exists for the type, which makes a
// deployment in the old format fail but an uninstall request just omit the field.
int16_t AgentPolicyTypeCode(const wchar_t *type)
{
   if (type == nullptr)
      return 0;
   if (!wcscmp(type, L"AgentConfig"))
      return 1;
   if (!wcscmp(type, L"LogParserConfig"))
      return 2;
   return 0;
}

// On false the message may already hold the content, so it must not be sent. The content comes
// from the caller and is sent without its terminating zero.
bool GenericAgentPolicy::createDeploymentMessage(OVCPMessage *msg, char *content, bool newTypeFormat)
{
   if (content == nullptr)
      return false;
   msg->setField(VID_CONTENT, reinterpret_cast<const uint8_t *>(content), strlen(content));
   if (newTypeFormat)
   {
      msg->setField(VID_POLICY_TYPE, m_type);
   }
   else
   {
      int16_t typeCode = AgentPolicyTypeCode(m_type);
      if (typeCode == 0)
         return false;
      msg->setField(VID_POLICY_TYPE, typeCode);
   }
   msg->setField(VID_GUID, m_guid);
   msg->setField(VID_VERSION, static_cast<int32_t>(m_version));
   return true;
}

// Takes six consecutive field ids from baseId, so a caller listing several policies must space
// them at least six apart.
void GenericAgentPolicy::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   LockGuard guard(m_lock);
   msg->setField(baseId, m_guid);
   msg->setField(baseId + 1, m_type);
   msg->setField(baseId + 2, m_name);
   msg->setFieldFromUtf8String(baseId + 3, (m_content != nullptr) ? m_content : "");
   msg->setField(baseId + 4, static_cast<int32_t>(m_flags));
   msg->setField(baseId + 5, static_cast<int64_t>(m_lastModified));
}

void GenericAgentPolicy::fillUpdateMessage(OVCPMessage *msg) const
{
   LockGuard guard(m_lock);
   msg->setField(VID_GUID, m_guid);
   msg->setField(VID_NAME, m_name);
   msg->setField(VID_POLICY_TYPE, m_type);
   msg->setFieldFromUtf8String(VID_CONTENT, (m_content != nullptr) ? m_content : "");
   msg->setField(VID_FLAGS, static_cast<int32_t>(m_flags));
   msg->setField(VID_LAST_CHANGE_TIME, static_cast<int64_t>(m_lastModified));
}

// Content and flags are optional and keep their values when absent, while the name is read every
// time. Each call raises the version by one, even when nothing differs.
uint32_t GenericAgentPolicy::modifyFromMessage(const OVCPMessage &msg)
{
   LockGuard guard(m_lock);
   msg.getFieldAsString(VID_NAME, m_name, MAX_POLICY_NAME);
   if (msg.isFieldExist(VID_CONTENT))
   {
      free(m_content);
      m_content = msg.getFieldAsUtf8String(VID_CONTENT);
   }
   if (msg.isFieldExist(VID_FLAGS))
      m_flags = msg.getFieldAsUInt32(VID_FLAGS);
   m_version++;
   m_lastModified = time(nullptr);
   return 0;
}

void GenericAgentPolicy::updateFromImport(const ConfigEntry *config, ImportContext *context)
{
   wcslcpy(m_name, config->getSubEntryValue(L"name", 0, L"Unnamed"), MAX_POLICY_NAME);
   wcslcpy(m_type, config->getSubEntryValue(L"type", 0, L"Unknown"), MAX_POLICY_TYPE);
   {
      LockGuard guard(m_lock);
      m_flags = config->getSubEntryValueAsUInt(L"flags", 0, 0);
      // A missing or zero time counts as unknown, and the policy is then dated to the moment of
      // import.
      int64_t lastModified = config->getSubEntryValueAsInt64(L"lastModified", 0, 0);
      m_lastModified = (lastModified != 0) ? static_cast<time_t>(lastModified) : time(nullptr);
      free(m_content);
      m_content = UTF8StringFromWideString(config->getSubEntryValue(L"content", 0, L""));
   }
   importAdditionalData(config, context);
}

// Members that are not numbers or numeric texts give none: "now".
static int64_t ImportedChangeTime(json_t *data)
{
   // A missing member comes back as a null pointer, which both type checks reject, so it also
   // yields 0.
   json_t *value = json_object_get(data, "lastModified");
   return (json_is_integer(value) || json_is_string(value)) ? json_integer_or(value, 0) : 0;
}

void GenericAgentPolicy::updateFromImport(json_t *data, ImportContext *context)
{
   json_t *name = json_object_get(data, "name");
   json_t *type = json_object_get(data, "type");
   // A member of the wrong type is treated like a missing one, so a number as name gives
   // "Unnamed".
   wcslcpy(m_name, json_is_string(name) ? json_text_or_empty(name).cstr() : L"Unnamed", MAX_POLICY_NAME);
   wcslcpy(m_type, json_is_string(type) ? json_text_or_empty(type).cstr() : L"Unknown", MAX_POLICY_TYPE);
   {
      LockGuard guard(m_lock);
      m_flags = static_cast<uint32_t>(json_integer_or(json_object_get(data, "flags"), 0));
      int64_t lastModified = ImportedChangeTime(data);
      m_lastModified = (lastModified != 0) ? static_cast<time_t>(lastModified) : time(nullptr);
      json_t *content = json_object_get(data, "content");
      // Content that is not a string becomes an empty text, not null.
      setContent(json_is_string(content) ? json_string_value(content) : "");
   }
   importAdditionalData(data, context);
}

// Returns a new object that the caller must release. The version is not part of it.
json_t *GenericAgentPolicy::toJson() const
{
   json_t *json = json_object();
   wchar_t guidText[64];
   json_object_set_new(json, "guid", json_string_w(m_guid.toString(guidText)));
   json_object_set_new(json, "name", json_string_w(m_name));
   json_object_set_new(json, "type", json_string_w(m_type));
   LockGuard guard(m_lock);
   json_object_set_new(json, "flags", json_integer(m_flags));
   json_object_set_new(json, "lastModified", json_integer(static_cast<json_int_t>(m_lastModified)));
   json_object_set_new(json, "content", json_string((m_content != nullptr) ? m_content : ""));
   return json;
}

// Starts from the same record as toJson; the hook may add members and report problems to the list.
json_t *GenericAgentPolicy::createExportRecord(StringList *problems) const
{
   json_t *record = toJson();
   exportAdditionalData(record, problems);
   return record;
}
