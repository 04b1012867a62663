// Users and groups in the client protocol: the message that describes one, and the change
// request whose field mask says what it changes.
#include "ovcore-security-2fa.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovcp-codes.h>
#include <ovcp-counted-array.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <algorithm>
#include <set>

// Turns users and groups into the messages clients receive, and applies a client's change request
// to one of them. In both directions the shared part is handled before the fields that only a user
// or only a group has. The request's mask bits decide what changes, so a field sent without its
// bit is ignored, except that the count of custom attributes is enough on its own. Lists travel in
// computed field IDs, and the writing and the reading side must keep the same layout. The
// functions that gather messages for several objects take the read lock themselves; the object
// methods rely on their caller for it.
#define DEBUG_TAG L"userdb"

// clang-format off
#define USER_MODIFY_NAME              0x0001
#define USER_MODIFY_DESCRIPTION       0x0002
#define USER_MODIFY_FULL_NAME         0x0004
#define USER_MODIFY_FLAGS             0x0008
#define USER_MODIFY_ACCESS_RIGHTS     0x0010
#define USER_MODIFY_MEMBERS           0x0020
#define USER_MODIFY_CERT_MAPPING      0x0040
#define USER_MODIFY_AUTH_METHOD       0x0080
#define USER_MODIFY_PASSWD_LENGTH     0x0100
#define USER_MODIFY_TEMP_DISABLE      0x0200
#define USER_MODIFY_CUSTOM_ATTRIBUTES 0x0400
#define USER_MODIFY_UI_ACCESS_RULES   0x0800
#define USER_MODIFY_GROUP_MEMBERSHIP  0x1000
#define USER_MODIFY_EMAIL             0x2000
#define USER_MODIFY_PHONE_NUMBER      0x4000
#define USER_MODIFY_2FA_BINDINGS      0x8000
// clang-format on

#define BINDING_FIELDS_BASE 0x10000000
// Each binding has a block of this many field IDs: the method name at offset 0, the number of
// settings at offset 9, then name and value pairs from offset 10. The second binding thus has its
// name at base + 1000, its count at base + 1009 and its first pair at base + 1010 and base + 1011.
// Offsets 10 to 999 hold up to 495 pairs.
#define BINDING_FIELDS_STEP 1000
#define BINDING_SETTINGS_COUNT 9

namespace
{
// Keeps an absent field apart from an empty one: absent gives no value, present gives a string, if
// only an empty one. The text read from the message belongs to this function and is freed once
// copied.
std::optional<std::wstring> OptionalMessageText(const OVCPMessage &request, uint32_t fieldId)
{
   if (!request.isFieldExist(fieldId))
      return std::nullopt;
   wchar_t *text = request.getFieldAsString(fieldId);
   std::wstring value = (text != nullptr) ? text : L"";
   MemFree(text);
   return value;
}

// An absent field reads as an empty string, and longer text is cut to maxLength characters rather
// than refused.
std::wstring MessageText(const OVCPMessage &request, uint32_t fieldId, size_t maxLength)
{
   std::wstring value = OptionalMessageText(request, fieldId).value_or(L"");
   if (value.size() > maxLength)
      value.resize(maxLength);
   return value;
}
} // namespace

// Reads count pairs from firstFieldId on, the name in one field and the value in the next. Names
// are cut to 255 characters and values to 1023; when two names are equal after the cut, the later
// pair wins.
TwoFactorBindingSettings BindingSettingsFromMessage(const OVCPMessage &request, uint32_t countFieldId, uint32_t firstFieldId)
{
   TwoFactorBindingSettings settings;
   uint32_t count = ReadListCount(request, countFieldId);
   for (uint32_t i = 0, fieldId = firstFieldId; i < count; i++, fieldId += 2)
      settings[MessageText(request, fieldId, 255)] = MessageText(request, fieldId + 1, 1023);
   return settings;
}

void UserDatabaseObject::fillMessage(OVCPMessage *message) const
{
   message->setField(VID_USER_ID, m_id);
   message->setField(VID_USER_NAME, m_name.c_str());
   // Only the low 16 bits of the flags are sent, and modifyFromMessage reads the same width back.
   message->setField(VID_USER_FLAGS, static_cast<uint16_t>(m_flags));
   message->setField(VID_USER_SYS_RIGHTS, m_systemRights);
   // Access rules and LDAP identity are optional: without a value the field is left out of the
   // message, which OptionalMessageText on the reading side would take as no value.
   if (m_uiAccessRules.has_value())
      message->setField(VID_UI_ACCESS_RULES, m_uiAccessRules->c_str());
   message->setField(VID_USER_DESCRIPTION, m_description.c_str());
   message->setField(VID_GUID, m_guid);
   if (m_ldapDn.has_value())
      message->setField(VID_LDAP_DN, m_ldapDn->c_str());
   if (m_ldapId.has_value())
      message->setField(VID_LDAP_ID, m_ldapId->c_str());
   message->setField(VID_CREATION_TIME, static_cast<int64_t>(m_created));
   message->setField(VID_NUM_CUSTOM_ATTRIBUTES, static_cast<uint32_t>(m_customAttributes.size()));
   // Attribute i takes two field IDs, the name at the base + 2i and the value at the base + 2i +
   // 1; modifyFromMessage steps through them the same way.
   uint32_t fieldId = VID_LIST_BASE_7;
   for (const auto &[name, value] : m_customAttributes)
   {
      message->setField(fieldId++, name.c_str());
      message->setField(fieldId++, value.c_str());
   }
}

// Changes the members directly instead of through the setters, and marks the object modified once
// at the end, even when no bit was set. The name index is not touched here: after a new name the
// key has to be moved with ReindexUserDBObjectNameLocked, which needs the old name, so keep that
// before the call.
uint32_t UserDatabaseObject::modifyFromMessage(const OVCPMessage &request)
{
   uint32_t fields = request.getFieldAsUInt32(VID_NUM_MEMBERS);
   ovlog_debug_tag(DEBUG_TAG, 5, L"UserDatabaseObject::modifyFromMessage(): id=%d fields=%08X", m_id, fields);
   if (fields & USER_MODIFY_NAME)
      m_name = MessageText(request, VID_USER_NAME, 63);
   if (fields & USER_MODIFY_DESCRIPTION)
      m_description = MessageText(request, VID_USER_DESCRIPTION, 255);
   if (fields & USER_MODIFY_FLAGS)
      setFlagsFromClient(request.getFieldAsUInt16(VID_USER_FLAGS));
   // The rights of ID 0 stay as they are whatever the request holds, the same rule as in
   // setSystemRights.
   if ((fields & USER_MODIFY_ACCESS_RIGHTS) && m_id != 0)
      m_systemRights = request.getFieldAsUInt64(VID_USER_SYS_RIGHTS);
   if ((fields & USER_MODIFY_CUSTOM_ATTRIBUTES) || request.isFieldExist(VID_NUM_CUSTOM_ATTRIBUTES))
   {
      // The request carries the full set, not a difference: attributes it does not list are lost,
      // and a count of 0 removes them all.
      m_customAttributes.clear();
      uint32_t count = ReadListCount(request, VID_NUM_CUSTOM_ATTRIBUTES);
      for (uint32_t i = 0, fieldId = VID_LIST_BASE_7; i < count; i++, fieldId += 2)
         m_customAttributes[MessageText(request, fieldId, SIZE_MAX)] = MessageText(request, fieldId + 1, SIZE_MAX);
   }
   // With the bit set and the field absent, the rules are reset to no value.
   if (fields & USER_MODIFY_UI_ACCESS_RULES)
      m_uiAccessRules = OptionalMessageText(request, VID_UI_ACCESS_RULES);
   setModified();
   return RCC_SUCCESS;
}

void User::fillMessage(OVCPMessage *message) const
{
   UserDatabaseObject::fillMessage(message);
   message->setField(VID_USER_FULL_NAME, m_fullName.c_str());
   message->setField(VID_AUTH_METHOD, static_cast<uint16_t>(m_authMethod));
   message->setField(VID_CERT_MAPPING_METHOD, static_cast<uint16_t>(m_certMappingMethod));
   message->setField(VID_CERT_MAPPING_DATA, OptionalText(m_certMappingData));
   message->setField(VID_LAST_LOGIN, static_cast<int64_t>(m_lastLogin));
   message->setField(VID_LAST_PASSWORD_CHANGE, static_cast<int64_t>(m_lastPasswordChange));
   message->setField(VID_MIN_PASSWORD_LENGTH, static_cast<int16_t>(m_minPasswordLength));
   message->setField(VID_DISABLED_UNTIL, static_cast<int64_t>(m_disabledUntil));
   message->setField(VID_AUTH_FAILURES, m_authFailures);
   message->setField(VID_USER_EMAIL, OptionalText(m_email));
   message->setField(VID_PHONE_NUMBER, OptionalText(m_phoneNumber));
   message->setField(VID_2FA_GRACE_LOGINS, m_twoFAGraceLogins);
   // The groups are looked up in the user database, as a user keeps no list of its own here, so
   // the caller has to hold the lock.
   std::vector<uint32_t> groups = GetUserGroupsLocked(m_id);
   message->setField(VID_NUM_GROUPS, static_cast<uint32_t>(groups.size()));
   if (!groups.empty())
      message->setFieldFromInt32Array(VID_GROUPS, groups.size(), groups.data());
   fill2FAMethodBindingInfo(message);
}

// A binding whose method is not loaded carries its name and no settings.
void User::fill2FAMethodBindingInfo(OVCPMessage *message) const
{
   uint32_t fieldId = BINDING_FIELDS_BASE;
   for (const auto &[method, configuration] : m_twoFABindings)
   {
      message->setField(fieldId, method.c_str());
      TwoFactorBindingSettings settings = Get2FAMethodBindingInfo(method.c_str(), *configuration).value_or(TwoFactorBindingSettings());
      message->setField(fieldId + BINDING_SETTINGS_COUNT, static_cast<uint32_t>(settings.size()));
      uint32_t settingId = fieldId + BINDING_SETTINGS_COUNT + 1;
      for (const auto &[name, value] : settings)
      {
         message->setField(settingId++, name.c_str());
         message->setField(settingId++, value.c_str());
      }
      fieldId += BINDING_FIELDS_STEP;
   }
   message->setField(VID_2FA_METHOD_COUNT, static_cast<uint32_t>(m_twoFABindings.size()));
}

// The certificate mapping cannot be normalised and checked before the
// certificate subsystem exists, so a change of it is refused whole rather
// than stored unchecked.
uint32_t User::modifyFromMessage(const OVCPMessage &request)
{
   uint32_t fields = request.getFieldAsUInt32(VID_NUM_MEMBERS);
   if (fields & USER_MODIFY_CERT_MAPPING)
      return RCC_INVALID_ARGUMENT;
   // Has to be read before the shared part runs, because that part may change the flags; only the
   // step from disabled to enabled sets the enable time.
   bool wasDisabled = isDisabled();
   UserDatabaseObject::modifyFromMessage(request);
   if (wasDisabled && !isDisabled())
      m_enableTime = time(nullptr);
   if (fields & USER_MODIFY_FULL_NAME)
      m_fullName = MessageText(request, VID_USER_FULL_NAME, 127);
   if (fields & USER_MODIFY_AUTH_METHOD)
   {
      // Methods outside 1 to 5 fall back to LOCAL, so the cast never yields a value outside that
      // range: 3 is taken as it is, 0 and 6 become LOCAL.
      uint16_t method = request.getFieldAsUInt16(VID_AUTH_METHOD);
      m_authMethod = (method >= 1 && method <= 5) ? static_cast<UserAuthenticationMethod>(method) : UserAuthenticationMethod::LOCAL;
   }
   if (fields & USER_MODIFY_PASSWD_LENGTH)
      m_minPasswordLength = request.getFieldAsInt16(VID_MIN_PASSWORD_LENGTH);
   if (fields & USER_MODIFY_TEMP_DISABLE)
      m_disabledUntil = static_cast<time_t>(request.getFieldAsUInt32(VID_DISABLED_UNTIL));
   if (fields & USER_MODIFY_GROUP_MEMBERSHIP)
   {
      // The list is the complete direct membership, so groups missing from it lose the user, and
      // an empty list takes the user out of all of them but Everyone. This changes and announces
      // other objects, not just this user.
      UpdateUserGroupMembershipLocked(m_id, ReadCountedInt32Array(request, VID_NUM_GROUPS, VID_GROUPS));
   }
   if (fields & USER_MODIFY_EMAIL)
      m_email = OptionalMessageText(request, VID_USER_EMAIL);
   if (fields & USER_MODIFY_PHONE_NUMBER)
      m_phoneNumber = OptionalMessageText(request, VID_PHONE_NUMBER);
   if (fields & USER_MODIFY_2FA_BINDINGS)
      modify2FABindingsFromMessage(request);
   // Tested after all other changes, so that it sees the account as the request leaves it: an
   // enabled account does not keep the lockout mark, even if the request did not touch the flags.
   // The shared part has already marked the object modified.
   if (!isDisabled())
      m_flags &= ~UF_INTRUDER_LOCKOUT;
   return RCC_SUCCESS;
}

// Bindings the request does not name are dropped as the request asks.
void User::modify2FABindingsFromMessage(const OVCPMessage &request)
{
   std::set<std::wstring> named;
   uint32_t count = ReadListCount(request, VID_2FA_METHOD_COUNT);
   for (uint32_t i = 0, fieldId = BINDING_FIELDS_BASE; i < count; i++, fieldId += BINDING_FIELDS_STEP)
   {
      std::wstring method = MessageText(request, fieldId, 63);
      // The name is recorded before the update is tried, so a binding whose update fails is kept
      // as it was and not dropped below. With bindings A and B and a request naming B and C, A is
      // erased, B is updated, and C is logged if it cannot be configured.
      named.insert(method);
      if (modify2FAMethodBinding(method.c_str(), BindingSettingsFromMessage(request, fieldId + BINDING_SETTINGS_COUNT, fieldId + BINDING_SETTINGS_COUNT + 1)) != RCC_SUCCESS)
         ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Attempt to configure binding for non-existing 2FA method %ls for user %ls [%u]",
                         method.c_str(), m_name.c_str(), m_id);
   }
   for (auto binding = m_twoFABindings.begin(); binding != m_twoFABindings.end();)
      binding = (named.count(binding->first) != 0) ? std::next(binding) : m_twoFABindings.erase(binding);
}

void Group::fillMessage(OVCPMessage *message) const
{
   UserDatabaseObject::fillMessage(message);
   message->setField(VID_NUM_GROUP_MEMBERS, static_cast<uint32_t>(m_members.size()));
   uint32_t fieldId = VID_GROUP_MEMBER_BASE;
   for (uint32_t member : m_members)
      message->setField(fieldId++, member);
}

// Without the members bit the member list stays untouched; with it, the list in the request
// replaces the whole membership.
uint32_t Group::modifyFromMessage(const OVCPMessage &request)
{
   uint32_t fields = request.getFieldAsUInt32(VID_NUM_MEMBERS);
   UserDatabaseObject::modifyFromMessage(request);
   if (fields & USER_MODIFY_MEMBERS)
   {
      uint32_t count = ReadListCount(request, VID_NUM_GROUP_MEMBERS);
      std::vector<uint32_t> members;
      for (uint32_t i = 0; i < count; i++)
         members.push_back(request.getFieldAsUInt32(VID_GROUP_MEMBER_BASE + i));
      // setMembers returns the IDs whose membership changed, and each is announced because the
      // group list in a user's message changes with it. The null object makes the announcement
      // look the ID up.
      for (uint32_t changed : setMembers(std::move(members)))
         AnnounceUserDBChange(USERDB_UPDATE_MODIFIED, changed, nullptr);
   }
   return RCC_SUCCESS;
}

namespace
{
// Unknown IDs and deleted objects add nothing, so the caller may get fewer messages than it gave
// IDs.
void AddObjectMessage(const UserDatabaseObject *object, std::vector<std::unique_ptr<OVCPMessage>> *messages)
{
   if (object == nullptr || object->isDeleted())
      return;
   auto message = std::make_unique<OVCPMessage>(object->isGroup() ? CMD_GROUP_DATA : CMD_USER_DATA, 0);
   object->fillMessage(message.get());
   messages->push_back(std::move(message));
}
} // namespace

std::vector<std::unique_ptr<OVCPMessage>> GetUserDatabaseMessages()
{
   std::vector<std::unique_ptr<OVCPMessage>> messages;
   // The lock is held for the whole loop, both because the object pointers stay valid only while
   // the indexes do not change and because filling a user's message looks up its groups.
   UserDatabaseLock().readLock();
   for (const UserDatabaseObject *object : AllUserDBObjectsLocked())
      AddObjectMessage(object, &messages);
   UserDatabaseLock().unlock();
   return messages;
}

std::vector<std::unique_ptr<OVCPMessage>> GetUserDatabaseMessages(const std::vector<uint32_t> &ids)
{
   std::vector<std::unique_ptr<OVCPMessage>> messages;
   UserDatabaseLock().readLock();
   for (uint32_t id : ids)
      AddObjectMessage(FindUserDBObjectLocked(id), &messages);
   UserDatabaseLock().unlock();
   return messages;
}
