// Anonymous read access to an object: the user "anonymous" is given exactly
// read access to it, and the client gets the long-lived token an
// unauthenticated viewer presents. The token is kept in a custom attribute
// of the object, so that enabling access again hands out the same one.
#include "anonymous-access-request.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cstring>
#include <string>

namespace
{
const wchar_t ANONYMOUS_TOKEN_ATTRIBUTE[] = L"$anonymousAccessToken";
constexpr size_t MAX_TOKEN_ATTRIBUTE_LENGTH = 64;
constexpr uint32_t ANONYMOUS_TOKEN_VALIDITY = 315360000; // 3650 days

// The token text the object keeps, when it is a live token of the
// anonymous user; a live token of anyone else is revoked. Empty otherwise.
std::wstring ReusableToken(ClientSession *session, const NetObj &object, uint32_t anonymousId)
{
   wchar_t text[MAX_TOKEN_ATTRIBUTE_LENGTH] = L"";
   if (object.getCustomAttribute(ANONYMOUS_TOKEN_ATTRIBUTE, text, MAX_TOKEN_ATTRIBUTE_LENGTH) == nullptr)
      return std::wstring();
   UserAuthenticationToken token = UserAuthenticationToken::parseW(text);
   uint32_t owner = 0;
   if (!ValidateAuthenticationToken(token, &owner, 0, nullptr, nullptr))
      return std::wstring();
   if (owner == anonymousId)
      return text;
   session->debugPrintf(4, L"Anonymous access token for object \"%ls\" [%u] is valid but issued for incorrect user ID", object.getName(),
                        object.getId());
   RevokeAuthenticationToken(token);
   return std::wstring();
}

// A new token of the anonymous user, stored in the object; empty when none
// could be issued. Only the text survives: the issued value is wiped.
std::wstring IssueAnonymousToken(NetObj &object, uint32_t anonymousId)
{
   wchar_t description[256];
   swprintf(description, 256, L"Anonymous access token for object \"%ls\"", object.getName());
   std::shared_ptr<AuthenticationTokenDescriptor> descriptor =
       IssueAuthenticationToken(anonymousId, ANONYMOUS_TOKEN_VALIDITY, TOKEN_TYPE_PERSISTENT, description, 0);
   if (descriptor == nullptr)
      return std::wstring();
   wchar_t text[AUTH_TOKEN_TEXT_SIZE];
   descriptor->token.toStringW(text);
   explicit_bzero(descriptor->token.value, sizeof(descriptor->token.value));
   object.setCustomAttribute(ANONYMOUS_TOKEN_ATTRIBUTE, SharedString(text), 0, StateChange::CLEAR);
   std::wstring result = text;
   explicit_bzero(text, sizeof(text));
   return result;
}
} // namespace

void HandleEnableAnonymousObjectAccess(ClientSession &session, const OVCPMessage &request)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_ACL))
   {
      session.writeAuditLog(L"OBJECTS", false, object->getId(), L"Access denied on enabling anonymous access");
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t anonymousId = ResolveUserName(L"anonymous");
   if (anonymousId == 0xFFFFFFFF)
   {
      session.debugPrintf(4, L"Cannot enable anonymous access for object \"%ls\" [%u] (user \"anonymous\" not found)", object->getName(),
                          object->getId());
      session.sendResult(request.getId(), RCC_RESOURCE_NOT_AVAILABLE);
      return;
   }

   std::wstring token = ReusableToken(&session, *object, anonymousId);
   if (token.empty())
      token = IssueAnonymousToken(*object, anonymousId);
   if (token.empty())
   {
      session.debugPrintf(4, L"Cannot enable anonymous access for object \"%ls\" [%u] (access token cannot be issued)", object->getName(),
                          object->getId());
      session.sendResult(request.getId(), RCC_RESOURCE_NOT_AVAILABLE);
      return;
   }

   object->setUserAccess(anonymousId, OBJECT_ACCESS_READ);
   session.debugPrintf(4, L"Enabled anonymous access for object \"%ls\" [%u]", object->getName(), object->getId());
   session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Enabled anonymous access");
   uint32_t rcc = StoredChangeResult(object);
   if (rcc != RCC_SUCCESS)
   {
      session.sendResult(request.getId(), rcc);
      return;
   }
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   reply.setField(VID_RCC, RCC_SUCCESS);
   reply.setField(VID_TOKEN, token.c_str());
   session.sendMessage(reply);
}
