// The client's management of two-factor methods and of users' bindings to
// them. Reading the method list needs no right, so its configuration texts,
// which may carry a channel's secrets, go only to holders of the right to
// manage methods. Sessions hear of method changes through the hook set here.
#include "ovcore-security-2fa.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>

namespace
{
std::wstring RequestText(const OVCPMessage &request, uint32_t fieldId, size_t maxLength)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   std::wstring value = (text != nullptr) ? text : L"";
   MemFree(text);
   if (value.size() > maxLength)
      value.resize(maxLength);
   return value;
}

std::wstring UserName(uint32_t userId)
{
   wchar_t name[64];
   return ResolveUserId(userId, name, true);
}

void AnnounceMethodsChanged()
{
   NotifyClientSessions(NOTIFY_2FA_METHODS_CHANGED, 0);
}
} // namespace

static const bool s_methodsNotifierRegistered = (Set2FAMethodsChangeNotifier(AnnounceMethodsChanged), true);

void ClientSession::get2FADrivers(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      Get2FADrivers(&response);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on reading two-factor authentication driver list");
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   sendMessage(response);
}

void ClientSession::get2FAMethods(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   Get2FAMethods(&response, hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS));
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::modify2FAMethod(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on modify 2FA method");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   char *configuration = request.getFieldAsUtf8String(VID_CONTENT);
   uint32_t rcc = Modify2FAMethod(RequestText(request, VID_NAME, 63).c_str(), RequestText(request, VID_DRIVER_NAME, 63).c_str(),
                                  RequestText(request, VID_DESCRIPTION, 255).c_str(), configuration);
   MemFree(configuration);
   sendResult(request.getId(), rcc);
}

// The rename moves the method for real (or fails with nothing changed), so
// its audit record is written only when it happened.
void ClientSession::rename2FAMethod(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on two-factor authentication method rename");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring oldName = RequestText(request, VID_NAME, 63);
   std::wstring newName = RequestText(request, VID_NEW_NAME, 63);
   uint32_t rcc;
   if (oldName.empty())
      rcc = RCC_INVALID_2FA_METHOD_NAME;
   else if (!Is2FAMethodExists(oldName.c_str()))
      rcc = RCC_NO_SUCH_2FA_METHOD;
   else if (newName.empty() || Is2FAMethodExists(newName.c_str()))
      rcc = RCC_INVALID_2FA_METHOD_NAME;
   else
      rcc = Rename2FAMethod(oldName.c_str(), newName.c_str());
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Two-factor authentication method \"%ls\" renamed to \"%ls\"", oldName.c_str(), newName.c_str());
   sendResult(request.getId(), rcc);
}

void ClientSession::delete2FAMethod(const OVCPMessage &request)
{
   if (!hasSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      writeAuditLog(L"SYSCFG", false, 0, L"Access denied on deleting 2FA method");
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   sendResult(request.getId(), Delete2FAMethod(RequestText(request, VID_NAME, 63).c_str()));
}

void ClientSession::getUser2FABindings(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   if ((userId == getUserId()) || hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      GetUser2FABindings(userId, &response);
      response.setField(VID_RCC, RCC_SUCCESS);
   }
   else
   {
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on getting 2FA method bindings");
      response.setField(VID_RCC, RCC_ACCESS_DENIED);
   }
   sendMessage(response);
}

void ClientSession::modifyUser2FABinding(const OVCPMessage &request)
{
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   if ((userId != getUserId()) && !hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on modify 2FA method binding for user \"%ls\"", UserName(userId).c_str());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring method = RequestText(request, VID_2FA_METHOD, 63);
   uint32_t rcc = ModifyUser2FAMethodBinding(userId, method.c_str(), BindingSettingsFromMessage(request, VID_2FA_METHOD_COUNT, VID_LIST_BASE));
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SECURITY", true, 0, L"2FA method \"%ls\" binding configuration updated for user \"%ls\"", method.c_str(),
                    UserName(userId).c_str());
   sendResult(request.getId(), rcc);
}

void ClientSession::deleteUser2FABinding(const OVCPMessage &request)
{
   uint32_t userId = request.getFieldAsUInt32(VID_USER_ID);
   if ((userId != getUserId()) && !hasSystemAccessRights(SYSTEM_ACCESS_MANAGE_USERS))
   {
      writeAuditLog(L"SECURITY", false, 0, L"Access denied on deleting 2FA method for user \"%ls\"", UserName(userId).c_str());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::wstring method = RequestText(request, VID_2FA_RESPONSE, 63);
   uint32_t rcc = DeleteUser2FAMethodBinding(userId, method.c_str());
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SECURITY", true, 0, L"2FA method \"%ls\" binding deleted for user \"%ls\"", method.c_str(), UserName(userId).c_str());
   sendResult(request.getId(), rcc);
}
