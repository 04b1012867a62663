// The cluster secret that both nodes read from the shared database: 32 bytes
// stored as 64 hexadecimal characters in metadata variable
// "HAClusterSecret". The first node that finds none makes one; when both do
// at once, the value stored last wins and the other node, failing one
// authentication, reads it again. The secret is kept in memory only and
// never logged or sent.
#include "ha-peer-session.h"

#include <ovcore-kernel-metadata.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrandom.h>
#include <ovsignature.h>
#include <ovtext.h>

#include <cstring>
#include <cwchar>

static const wchar_t CLUSTER_SECRET_VARIABLE[] = L"HAClusterSecret";
static const size_t SECRET_TEXT_LENGTH = HA_CHANNEL_SECRET_SIZE * 2;

static FastMutex s_secretLock;
static uint8_t s_secret[HA_CHANNEL_SECRET_SIZE];
static bool s_secretLoaded = false;

// The cache is passed by: the other node may have written the variable.
static bool ReadSecretText(wchar_t *text)
{
   return MetaDataReadStrFromDatabase(CLUSTER_SECRET_VARIABLE, text, SECRET_TEXT_LENGTH + 1, L"") && (text[0] != 0);
}

static bool CreateSecret(wchar_t *text)
{
   uint8_t bytes[HA_CHANNEL_SECRET_SIZE];
   GenerateRandomBytes(bytes, sizeof(bytes));
   wchar_t created[SECRET_TEXT_LENGTH + 1];
   BinToStrW(bytes, sizeof(bytes), created);
   memset(bytes, 0, sizeof(bytes));
   MetaDataWriteStr(CLUSTER_SECRET_VARIABLE, created);
   memset(created, 0, sizeof(created));
   if (!ReadSecretText(text))
      return false;
   ovlog_debug_tag(HA_CHANNEL_DEBUG_TAG, 2, L"Cluster secret created");
   return true;
}

bool HALoadClusterSecret()
{
   wchar_t text[SECRET_TEXT_LENGTH + 1] = L"";
   bool found = ReadSecretText(text) || CreateSecret(text);
   uint8_t bytes[HA_CHANNEL_SECRET_SIZE];
   // A text that is not exactly 64 hexadecimal digits would give a key of
   // fewer bytes than the peer's; it is refused rather than padded.
   bool valid = found && (wcslen(text) == SECRET_TEXT_LENGTH) && (StrToBinW(text, bytes, sizeof(bytes)) == sizeof(bytes));
   memset(text, 0, sizeof(text));
   if (!valid)
   {
      ovlog_write_tag(OVLOG_ERROR, HA_CHANNEL_DEBUG_TAG, L"Cannot load cluster secret");
      return false;
   }
   FastLockGuard guard(s_secretLock);
   memcpy(s_secret, bytes, sizeof(s_secret));
   memset(bytes, 0, sizeof(bytes));
   s_secretLoaded = true;
   return true;
}

bool HAChannelSignWithSecret(const uint8_t *data, size_t size, uint8_t *code)
{
   FastLockGuard guard(s_secretLock);
   if (!s_secretLoaded)
      return false;
   SignMessage(data, size, s_secret, sizeof(s_secret), code);
   return true;
}
