// User authentication tokens: a client acts as a user by presenting a token
// instead of the password. Every token of the server sits in one map keyed by
// the SHA-256 hash of its value; the value is handed out once, at issue, and
// only the hash of a persistent token reaches the database (auth_tokens).
// Persistent tokens survive restarts; service, single-use and ephemeral ones
// live in memory only. A single-use token is good for one consumption at a
// login entry point.
//
// Thread-safety: any thread. The map is split into shards, each with its own
// recursive lock, held for one operation (a walk takes one shard at a time)
// and never across a database call; a descriptor a caller holds stays valid
// after another thread removed it from the map.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class OVCPMessage;
typedef struct json_t json_t;

constexpr size_t AUTH_TOKEN_SIZE = 20;
constexpr size_t AUTH_TOKEN_HASH_SIZE = 32;
// Base32 of the 20 bytes: 32 characters and the terminator.
constexpr size_t AUTH_TOKEN_TEXT_SIZE = 33;

struct UserAuthenticationToken
{
   uint16_t length = AUTH_TOKEN_SIZE;
   uint8_t value[AUTH_TOKEN_SIZE] = {};

   // Lower-case Base32 into a buffer of AUTH_TOKEN_TEXT_SIZE; returns it.
   wchar_t *toStringW(wchar_t *buffer) const;
   char *toStringA(char *buffer) const;
   // Either case. Any length but 32 gives the all-zero token; 32 characters
   // that are not Base32 give a token that matches nothing.
   static UserAuthenticationToken parseW(const wchar_t *text);
   static UserAuthenticationToken parseA(const char *text);
};

enum AuthenticationTokenType
{
   TOKEN_TYPE_EPHEMERAL = 0,
   TOKEN_TYPE_PERSISTENT = 1,
   TOKEN_TYPE_SERVICE = 2,
   TOKEN_TYPE_SINGLE_USE = 3
};

// "persistent", "service", "single-use"; "ephemeral" for any other value.
const wchar_t *AuthenticationTokenTypeName(AuthenticationTokenType type);

// The fields a validation reads come first, so that they share a cache line
// with the reference count.
struct AuthenticationTokenDescriptor
{
   // From the group "Authentication Tokens" for persistent tokens, else 0.
   uint32_t id = 0;
   uint32_t userId = 0;
   AuthenticationTokenType type = TOKEN_TYPE_EPHEMERAL;
   std::atomic<uint32_t> useCount{0};
   // Moves forward when a validation extends it; never past maxExpirationTime.
   std::atomic<int64_t> expirationTime{0};
   // Fixed at issue; 0 or less is no maximum.
   int64_t maxExpirationTime = 0;
   int64_t issuingTime = 0;
   // All zero for a token loaded from the database, whose value is not known.
   UserAuthenticationToken token;
   uint8_t hash[AUTH_TOKEN_HASH_SIZE] = {};
   // "abcd****wxyz"; empty for a loaded token.
   std::wstring maskedText;
   std::wstring description;

   // Ten fields from baseId, as a token list carries each token.
   void fillMessage(OVCPMessage *message, uint32_t baseId) const;
};

// Once at activation, after the users: the persistent tokens of auth_tokens,
// expired or not (the hourly check drops the expired ones).
bool LoadAuthenticationTokens();

// A new token of the user valid for validFor seconds. maxLifetime 0 for a
// token that is not persistent takes "RestAPI.AuthTokenMaxLifetime". Empty
// for a group or unknown user, or a persistent token that would already be
// expired.
std::shared_ptr<AuthenticationTokenDescriptor> IssueAuthenticationToken(uint32_t userId, uint32_t validFor, AuthenticationTokenType type,
                                                                        const wchar_t *description, uint32_t maxLifetime);
// True with the owner for a live token that is not single-use; extendBy
// above 0 moves the expiry to now + extendBy, within the maximum lifetime.
// The time outputs may be null.
bool ValidateAuthenticationToken(const UserAuthenticationToken &token, uint32_t *userId, uint32_t extendBy, int64_t *expirationTime,
                                 int64_t *maxExpirationTime);
// The same at a login entry point, where a single-use token is spent: of
// concurrent consumers exactly one succeeds. type may be null.
bool ConsumeAuthenticationToken(const UserAuthenticationToken &token, uint32_t *userId, AuthenticationTokenType *type);
// An unknown token is ignored.
void RevokeAuthenticationToken(const UserAuthenticationToken &token);
// By ID, which only persistent tokens have: RCC_INVALID_TOKEN_ID, or
// RCC_ACCESS_DENIED when userId is not 0 and not the owner, else RCC_SUCCESS.
uint32_t RevokeAuthenticationToken(uint32_t tokenId, uint32_t userId);
// Every token of a deleted user, with its rows.
void RevokeAuthenticationTokensForUser(uint32_t userId);

// The tokens of the user as list elements from VID_LIST_BASE, ten fields each,
// with the count in VID_NUM_ELEMENTS.
void AuthenticationTokensToMessage(uint32_t userId, OVCPMessage *message);
// The tokens of the user as a JSON array, new for the caller.
json_t *AuthenticationTokensToJson(uint32_t userId);

// Seconds since 1970 as the tokens see them: the system clock unless a test
// set its own (null brings it back).
time_t AuthTokensNow();
void SetAuthTokensClock(time_t (*clock)());
