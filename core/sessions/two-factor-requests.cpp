// The client's management of two-factor methods and of users' bindings to
// them. Reading the method list needs no right, so its configuration texts,
// which may carry a channel's secrets, go only to holders of the right to
// manage methods. Sessions hear of method changes through the hook set here.
#include "two-factor-requests.h"

#include "ovcore-security-2fa.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <map>
#include <string>

namespace
{
// Checks who is asking, reads the texts of the request, calls the two-factor functions and sends
// back their result code. Method and driver management depends on the 2FA right, while bindings
// are open to the user they belong to and to holders of the user management right. Binding changes
// run inside StoreUserDatabaseChange, whose result decides both the audit record and the reply.
// Apart from the requests, a notifier registered at load time tells client sessions when the set
// of methods changes.
std::wstring RequestText(const OVCPMessage &request, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   // std::wstring cannot be built from a null pointer, so a field without text needs its own value
   // here. The text is copied before the buffer is freed.
   std::wstring value = (text != nullptr) ? text : L"";
   MemFree(text);
   // Longer text is cut, not refused: with a limit of 63, a name of 70 characters continues as its
   // first 63, and later lookups and audit records use that shortened name.
   if (value.size() > maxLength)
      value.resize(maxLength);
   return value;
}

// Gives audit messages a name for a user id. The returned string is a copy, because the local
// buffer ends with this call.
std::wstring UserName(uint32_t userId)
{
   wchar_t name[64];
   return ResolveUserId(userId, name, true);
}

// Runs as the callback of the two-factor code, outside the handling of a particular request, so it
// has no session to answer and notifies through the session list.
void AnnounceMethodsChanged()
{
   NotifyClientSessions(NOTIFY_2FA_METHODS_CHANGED, 0);
}
} // namespace

// The comma expression calls the setter and then yields true, which lets the registration run
// during static initialisation. The variable exists only to carry that call.
static const bool s_methodsNotifierRegistered = (Set2FAMethodsChangeNotifier(AnnounceMethodsChanged), true);

void HandleGet2FADrivers(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (session.hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      // The driver list is written into the same message that carries the result code; a refused
      // caller gets a reply with the code alone.
      Get2FADrivers(&response);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on reading two-factor authentication driver list");
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   session.sendMessage(response);
}

void HandleGet2FAMethods(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The right is passed on as a flag and does not decide the result: callers with and without it
   // both get RCC_SUCCESS.
   Get2FAMethods(&response, session.hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS));
   response.setField(VID_RCC, RCC_SUCCESS);
   session.sendMessage(response);
}

void HandleModify2FAMethod(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on modify 2FA method");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   // The configuration is read without the length limit that RequestText puts on the other fields,
   // and the buffer belongs to this method, which frees it after the call.
   char *configuration = request.getFieldAsUtf8String(VID_CONTENT);
   // The strings returned by RequestText are temporaries that live until the end of this
   // statement. Their c_str() pointers are valid during the call and must not be stored by it.
   uint32_t rcc = Modify2FAMethod(RequestText(request, VID_NAME, 63).c_str(), RequestText(request, VID_DRIVER_NAME, 63).c_str(),
                                  RequestText(request, VID_DESCRIPTION, 255).c_str(), configuration);
   MemFree(configuration);
   session.sendResult(request.getId(), rcc);
}

// The rename moves the method for real (or fails with nothing changed), so
// its audit record is written only when it happened.
void HandleRename2FAMethod(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on two-factor authentication method rename");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring oldName = RequestText(request, VID_NAME, 63);
   std::wstring newName = RequestText(request, VID_NEW_NAME, 63);
   uint32_t rcc;
   // The order of the tests picks the error code: an empty old name is invalid, an unknown one is
   // reported as missing, and only then is the new name judged. Renaming a method to its present
   // name also ends in RCC_INVALID_2FA_METHOD_NAME, since that name already exists.
   if (oldName.empty())
      rcc = RCC_INVALID_2FA_METHOD_NAME;
   else if (!Is2FAMethodExists(oldName.c_str()))
      rcc = RCC_NO_SUCH_2FA_METHOD;
   else if (newName.empty() || Is2FAMethodExists(newName.c_str()))
      rcc = RCC_INVALID_2FA_METHOD_NAME;
   else
      rcc = Rename2FAMethod(oldName.c_str(), newName.c_str());
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SYSCFG", true, 0, L"Two-factor authentication method \"%ls\" renamed to \"%ls\"", oldName.c_str(),
                            newName.c_str());
   session.sendResult(request.getId(), rcc);
}

void HandleDelete2FAMethod(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting 2FA method");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   session.sendResult(request.getId(), Delete2FAMethod(RequestText(request, VID_NAME, 63).c_str()));
}

void HandleGetUser2FABindings(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   // Users may read their own bindings without any special right; the right to manage users is
   // needed only for somebody else's.
   if ((userId == session.getUserId()) || session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      GetUser2FABindings(userId, &response);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied on getting 2FA method bindings");
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   session.sendMessage(response);
}

void HandleModifyUser2FABinding(ClientSession &session, const OVCPMessage &request)
{
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   // The same rule as for reading, in negated form: refusal needs both a foreign user id and a
   // missing right. For the caller's own id the second test is not evaluated.
   if ((userId != session.getUserId()) && !session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied on modify 2FA method binding for user \"%ls\"",
                            UserName(userId).c_str());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring method = RequestText(request, VID_2FA_METHOD, 63);
   // The settings are unpacked before the change starts, so the callback works on finished values
   // and does not parse the message.
   std::map<std::wstring, std::wstring> settings = BindingSettingsFromMessage(request, VID_2FA_METHOD_COUNT, VID_LIST_BASE);
   // The callback borrows method and settings by reference, so it has to run before this handler
   // returns. Its code comes back through StoreUserDatabaseChange, and success is audited only
   // from that final result.
   uint32_t rcc = StoreUserDatabaseChange(userId, [&] { return ModifyUser2FAMethodBinding(userId, method.c_str(), settings); });
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SECURITY", true, 0, L"2FA method \"%ls\" binding configuration updated for user \"%ls\"", method.c_str(),
                            UserName(userId).c_str());
   session.sendResult(request.getId(), rcc);
}

void HandleDeleteUser2FABinding(ClientSession &session, const OVCPMessage &request)
{
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   if ((userId != session.getUserId()) && !session.hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      session.writeAuditLog(L"SECURITY", false, 0, L"Access denied on deleting 2FA method for user \"%ls\"", UserName(userId).c_str());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring method = RequestText(request, VID_2FA_RESPONSE, 63);
   // Deletion takes the same path as modification, so a failure reported by
   // StoreUserDatabaseChange reaches the client and leaves no success record in the audit log.
   uint32_t rcc = StoreUserDatabaseChange(userId, [&] { return DeleteUser2FAMethodBinding(userId, method.c_str()); });
   if (rcc == RCC_SUCCESS)
      session.writeAuditLog(L"SECURITY", true, 0, L"2FA method \"%ls\" binding deleted for user \"%ls\"", method.c_str(),
                            UserName(userId).c_str());
   session.sendResult(request.getId(), rcc);
}
