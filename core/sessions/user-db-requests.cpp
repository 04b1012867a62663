// The client's requests on the user database: reading users and groups, creating, changing,
// detaching from the directory and deleting them, and setting and checking passwords. Records are filled under the user
// database's read lock and sent after it, so a slow client holds up no writer; a change is answered once it is stored.
#include "user-db-requests.h"

#include "ovcore-security-ldap.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"
#include "user-management-right.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <jansson.h>

#include <cstring>
#include <vector>

namespace
{
// Carries user database requests from the permission check to the reply. Listing handlers send a
// result, then one message per record, then a closing message. Changes go through functions that
// store them and return the code passed on to the client, and success is audited only on
// RCC_SUCCESS. They need the right tested by MayManageUsers, except that users may set their own
// password. Whether an id means a user or a group is read from its GROUP_FLAG bit.
const wchar_t *ObjectKind(uint32_t id)
{
   return (id & GROUP_FLAG) ? L"Group" : L"User";
}

// A password of the request, wiped when it goes out of scope.
class RequestPassword
{
 public:
   // The member initialiser gives the buffer defined content before this body runs, so text() can
   // be read even when the request lacks the field.
   RequestPassword(const OVCPMessage &request, uint32_t fieldId)
   {
      if (request.isFieldExist(fieldId))
         request.getFieldAsUtf8String(fieldId, m_text, sizeof(m_text));
   }
   // explicit_bzero is used because a plain memset on a buffer about to disappear may be optimised
   // away. The whole buffer is cleared, not just the length of the text.
   ~RequestPassword() { explicit_bzero(m_text, sizeof(m_text)); }
   // Copying is disabled so that the password does not spread to a second buffer with a lifetime
   // of its own.
   RequestPassword(const RequestPassword &) = delete;
   RequestPassword &operator=(const RequestPassword &) = delete;
   const char *text() const { return m_text; }

 private:
   char m_text[PASSWORD_FIELD_BUFFER_SIZE] = "";
};

void SendRecords(ClientSession &session, uint32_t requestId, const std::vector<std::unique_ptr<OVCPMessage>> &records)
{
   for (const auto &record : records)
   {
      // The records are built without knowledge of the request, so its id is stamped on here; the
      // client needs it to match them to its call.
      record->setId(requestId);
      session.sendMessage(*record);
   }
}
} // namespace

void HandleSendUserDB(ClientSession &session, const OVCPMessage &request)
{
   session.sendResult(request.getId(), RCC_SUCCESS);
   SendRecords(session, request.getId(), GetUserDatabaseMessages());
   // The number of records is not announced, so this message tells the client that the list is
   // complete.
   session.sendMessage(OVCPMessage(CMD_USER_DB_EOF, request.getId()));
}

void HandleGetSelectedUsers(ClientSession &session, const OVCPMessage &request)
{
   session.sendResult(request.getId(), RCC_SUCCESS);
   size_t size = 0;
   request.getBinaryFieldPtr(VID_OBJECT_LIST, &size);
   // The binary size gives the number of ids: 40 bytes make room for 10. A missing field leaves
   // size at 0 and the list empty. The second resize keeps only the ids actually read.
   std::vector<uint32_t> ids(size / sizeof(uint32_t));
   ids.resize(request.getFieldAsInt32Array(VID_OBJECT_LIST, ids.size(), ids.data()));
   SendRecords(session, request.getId(), GetUserDatabaseMessages(ids));
   // This second result closes the list, in the place where the full listing sends
   // CMD_USER_DB_EOF. Clients of this request therefore see two results, one before and one after
   // the records.
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleCreateUser(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   wchar_t name[64];
   request.getFieldAsString(VID_USER_NAME, name, 64);
   bool isGroup = request.getFieldAsBoolean(VID_IS_GROUP);
   uint32_t newId = 0;
   // The chain stops at the first failure, and only its last arm creates anything. A caller
   // without the right gets RCC_ACCESS_DENIED even for an invalid name.
   uint32_t rcc = !MayManageUsers(session)          ? RCC_ACCESS_DENIED
                  : !IsValidObjectName(name, false) ? RCC_INVALID_OBJECT_NAME
                                                    : CreateUserDatabaseObjectStored(name, isGroup, nullptr, &newId);
   response.setField(VID_RCC, rcc);
   if (rcc == RCC_SUCCESS)
   {
      response.setField(VID_USER_ID, newId);
      session.writeAuditLog(L"SECURITY", true, 0, L"%ls %ls created", isGroup ? L"Group" : L"User", name);
   }
   session.sendMessage(response);
}

void HandleUpdateUser(ClientSession &session, const OVCPMessage &request)
{
   if (!MayManageUsers(session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t id = request.getFieldAsUInt32(VID_USER_ID);
   json_t *oldValue = nullptr;
   json_t *newValue = nullptr;
   // The callback fills the two JSON values as a side effect, for the audit record below.
   uint32_t rcc = StoreUserDatabaseChange(id, [&] { return ModifyUserDatabaseObject(request, &oldValue, &newValue); });
   if (rcc == RCC_SUCCESS)
   {
      wchar_t name[64];
      // The name is looked up after the change, so the audit shows the name the object has now.
      ResolveUserId(id, name, true);
      session.writeAuditLogWithValues(L"SECURITY", true, 0, oldValue, newValue, L"%ls %ls modified", ObjectKind(id), name);
   }
   // json_decref ignores null, so both calls are valid on failure too, when the values may never
   // have been set.
   json_decref(oldValue);
   json_decref(newValue);
   session.sendResult(request.getId(), rcc);
}

// The object keeps its DN and directory id but is no longer tied to the
// directory, so the next synchronisation leaves it alone.
void HandleDetachLdapUser(ClientSession &session, const OVCPMessage &request)
{
   if (!MayManageUsers(session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t id = request.getFieldAsUInt32(VID_USER_ID);
   uint32_t rcc = StoreUserDatabaseChange(id, [id] { return DetachLDAPUser(id); });
   if (rcc == RCC_SUCCESS)
   {
      wchar_t name[64];
      ResolveUserId(id, name, true);
      session.writeAuditLog(L"SECURITY", true, 0, L"%ls %ls detached from LDAP account", ObjectKind(id), name);
   }
   session.sendResult(request.getId(), rcc);
}

void HandleDeleteUser(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_USER_ID);
   wchar_t name[64];
   // The name must be fetched before the deletion, because the audit record written afterwards
   // still needs it.
   ResolveUserId(id, name, true);
   if (!MayManageUsers(session))
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied on delete %ls %ls [%u]", (id & GROUP_FLAG) ? L"group" : L"user", name,
                            id);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // Masking out the group bit leaves 0 for user id 0 and for the group whose id is GROUP_FLAG
   // alone. Neither can be deleted, whatever rights the caller has.
   if ((id & ~GROUP_FLAG) == 0)
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (IsLoggedIn(id))
   {
      session.sendResult(request.getId(), RCC_USER_LOGGED_IN);
      return;
   }
   uint32_t rcc = DeleteUserDatabaseObjectStored(id);
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SECURITY", true, 0, L"%ls %ls [%u] deleted", ObjectKind(id), name, id);
   session.sendResult(request.getId(), rcc);
}

void HandleSetPassword(ClientSession &session, const OVCPMessage &request)
{
   uint32_t id = request.getFieldAsUInt32(VID_USER_ID);
   // Decides two things: the caller's own password needs no management right, and SetUserPassword
   // is told which of the two cases it handles.
   bool ownPassword = (id == session.getUserId());
   if (!ownPassword && !MayManageUsers(session))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc;
   {
      // The inner block ends the lifetime of both passwords, wiping them before the audit record
      // and the reply are produced. The callback refers to them, so it must run within this block.
      RequestPassword newPassword(request, VID_PASSWORD);
      RequestPassword oldPassword(request, VID_OLD_PASSWORD);
      rcc = StoreUserDatabaseChange(id, [&] { return SetUserPassword(id, newPassword.text(), oldPassword.text(), ownPassword); });
   }
   if (rcc == RCC_SUCCESS)
   {
      wchar_t name[64];
      session.writeAuditLog(L"SECURITY", true, 0, L"Changed password for user %ls", ResolveUserId(id, name, true));
   }
   session.sendResult(request.getId(), rcc);
}

void HandleValidatePassword(ClientSession &session, const OVCPMessage &request)
{
   // Starts as false so that a check ending in an error without a verdict is not reported as a
   // valid password. The reply carries the result code and the verdict separately.
   bool isValid = false;
   uint32_t rcc;
   {
      RequestPassword password(request, VID_PASSWORD);
      rcc = ValidateUserPassword(session.getUserId(), session.getLoginName(), password.text(), &isValid);
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, rcc);
   response.setField(VID_PASSWORD_IS_VALID, static_cast<int16_t>(isValid ? 1 : 0));
   session.sendMessage(response);
}
