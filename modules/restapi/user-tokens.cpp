// Authentication tokens of a user for web clients: the list, issuing one
// and revoking one. A token's value leaves the server once, in the answer
// to its issue, and is wiped from the server's memory right after; the
// server knows the token from then on by its hash only.
#include "users.h"

#include <ovcore-security-tokens.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <strings.h>

#include <cstring>

namespace
{
// Persistent tokens keep their expiry in 32 bits.
constexpr int64_t LAST_PERSISTENT_EXPIRY = 2147483647;
constexpr size_t MAX_TOKEN_DESCRIPTION_LENGTH = 127;

// True unless the member is false, "false" in any case or 0.
bool ReadPersistentFlag(json_t *request)
{
   json_t *value = json_object_get(request, "persistent");
   if (json_is_false(value))
      return false;
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "false") != 0;
   return !json_is_integer(value) || (json_integer_value(value) != 0);
}

json_t *TokenDescriptorToJson(const AuthenticationTokenDescriptor &token)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(token.id));
   json_object_set_new(json, "userId", json_integer(token.userId));
   json_object_set_new(json, "persistent", json_boolean(token.type == TOKEN_TYPE_PERSISTENT));
   json_object_set_new(json, "service", json_boolean(token.type == TOKEN_TYPE_SERVICE));
   json_object_set_new(json, "singleUse", json_boolean(token.type == TOKEN_TYPE_SINGLE_USE));
   json_object_set_new(json, "description", token.description.empty() ? json_null() : json_string_w(token.description.c_str()));
   json_object_set_new(json, "issuingTime", json_integer(token.issuingTime));
   json_object_set_new(json, "expirationTime", json_integer(token.expirationTime.load()));
   return json;
}

// The descriptor with the token's value, which is wiped from the
// descriptor (and so from the server's map of tokens) once it is copied.
json_t *IssuedTokenToJson(AuthenticationTokenDescriptor *token)
{
   json_t *json = TokenDescriptorToJson(*token);
   char text[AUTH_TOKEN_TEXT_SIZE];
   json_object_set_new(json, "value", json_string(token->token.toStringA(text)));
   explicit_bzero(text, sizeof(text));
   token->token.length = AUTH_TOKEN_SIZE;
   explicit_bzero(token->token.value, sizeof(token->token.value));
   return json;
}

// Revoking by identifier treats user 0 as "any owner", so for the system
// user's own list the owner is checked here.
bool IsTokenOfUser(uint32_t tokenId, uint32_t userId)
{
   json_t *tokens = AuthenticationTokensToJson(userId);
   bool found = false;
   size_t index;
   json_t *token;
   json_array_foreach(tokens, index, token) found = found || (json_integer_value(json_object_get(token, "id")) == tokenId);
   json_decref(tokens);
   return found;
}
} // namespace

int H_UserTokenList(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   return AnswerWithDocument(context, AuthenticationTokensToJson(userId), 200);
}

int H_UserTokenIssue(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   json_t *request = RequireObjectDocument(context, "H_UserTokenIssue");
   if (request == nullptr)
      return 400;
   json_t *validForField = json_object_get(request, "validFor");
   json_int_t validFor = json_is_integer(validForField) ? json_integer_value(validForField) : 0;
   if ((validFor < 1) || (validFor > UINT32_MAX))
   {
      context->setErrorResponse("Field \"validFor\" is required and must be a number of seconds in range 1..4294967295");
      return 400;
   }
   bool persistent = ReadPersistentFlag(request);
   bool singleUse = GetJsonBoolean(request, "singleUse");
   if (persistent && singleUse)
   {
      context->setErrorResponse("Field \"singleUse\" requires \"persistent\" to be set to false");
      return 400;
   }
   if (persistent && (static_cast<int64_t>(AuthTokensNow()) + validFor > LAST_PERSISTENT_EXPIRY))
   {
      context->setErrorResponse(
          "Field \"validFor\" is too large for a persistent token: expiration time must not be later than 2038-01-19T03:14:07Z");
      return 400;
   }
   json_t *descriptionField = json_object_get(request, "description");
   String description = json_is_string(descriptionField) ? String(json_string_value(descriptionField)) : String(L"");
   if (description.length() > MAX_TOKEN_DESCRIPTION_LENGTH)
   {
      context->setErrorResponse("Field \"description\" is too long: maximum length is 127 characters");
      return 400;
   }

   AuthenticationTokenType type = persistent ? TOKEN_TYPE_PERSISTENT : (singleUse ? TOKEN_TYPE_SINGLE_USE : TOKEN_TYPE_EPHEMERAL);
   std::shared_ptr<AuthenticationTokenDescriptor> token =
       IssueAuthenticationToken(userId, static_cast<uint32_t>(validFor), type, description, 0);
   if (token == nullptr)
   {
      context->setErrorResponse("Cannot issue token for this user");
      return 404;
   }
   json_t *answer = IssuedTokenToJson(token.get());
   context->writeAuditLog(L"SECURITY", true, 0, L"Issued %ls authentication token [%u] for user [%u]", AuthenticationTokenTypeName(type),
                          token->id, userId);
   return AnswerWithDocument(context, answer, 201);
}

int H_UserTokenRevoke(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   uint32_t tokenId = context->getPlaceholderValueAsUInt32(L"token-id", 0);
   if (tokenId == 0)
      return 400;
   if ((userId == 0) && !IsTokenOfUser(tokenId, 0))
      return 404;
   if (RevokeAuthenticationToken(tokenId, userId) != RCC_SUCCESS)
      return 404;
   context->writeAuditLog(L"SECURITY", true, 0, L"Revoked authentication token [%u] of user [%u]", tokenId, userId);
   return 204;
}
