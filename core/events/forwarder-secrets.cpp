// Secrets in event forwarder configurations: members whose key names a password, token, secret,
// API key, community or authorization are encrypted in the stored row, masked in what clients
// see, and kept when a client writes the mask back. The forwarder and its driver hold them in the clear, in memory only.
#include "event-forwarder.h"

#include <ovjson.h>
#include <ovsecret.h>

#include <cstring>
#include <functional>
#include <strings.h>
#include <vector>

namespace
{
const char MASK[] = "********";

// One login for all forwarders. The key must not hang on anything a forwarder can change: a
// rename rewrites only the name column, so a key from the name (or the driver name) would leave
// the stored secrets undecryptable. A login of each forwarder's own would add nothing either,
// since the login is no secret; the encryption keeps secrets out of plain sight in the table,
// its dumps and its backups.
const char SECRET_LOGIN[] = "event-forwarder-configuration";

bool IsSecretKey(const char *key)
{
   for (const char *word : {"password", "token", "secret", "apikey", "api_key", "community", "authorization"})
   {
      if (strcasestr(key, word) != nullptr)
         return true;
   }
   return false;
}

// Receives a secret value and the value at the same place of the counterpart document (null
// when it has none there); false stops the walk.
using SecretChange = std::function<bool(json_t *value, const json_t *counterpart)>;

// Every string under a secret key, at any depth of objects and arrays.
bool ChangeSecrets(json_t *node, const json_t *counterpart, const SecretChange &change)
{
   size_t index;
   json_t *item;
   json_array_foreach(node, index, item)
   {
      if (!ChangeSecrets(item, json_is_array(counterpart) ? json_array_get(counterpart, index) : nullptr, change))
         return false;
   }
   const char *key;
   json_t *value;
   json_object_foreach(node, key, value)
   {
      const json_t *other = json_is_object(counterpart) ? json_object_get(counterpart, key) : nullptr;
      bool done = (IsSecretKey(key) && json_is_string(value)) ? change(value, other) : ChangeSecrets(value, other, change);
      if (!done)
         return false;
   }
   return true;
}

bool Encrypt(json_t *value, const json_t *)
{
   const char *clear = json_string_value(value);
   if (clear[0] == 0)
      return true;
   // Room for the prefix and the Base64 text of salt, cipher text and tag.
   std::vector<char> encrypted(strlen(clear) * 2 + 128);
   return EncryptPasswordA(SECRET_LOGIN, clear, encrypted.data(), encrypted.size()) && (json_string_set(value, encrypted.data()) == 0);
}

// A value that is not in the encrypted form (a row stored before secrets were encrypted) stays
// as it is.
bool Decrypt(json_t *value, const json_t *)
{
   const char *stored = json_string_value(value);
   std::vector<char> clear(strlen(stored) + 1);
   if (DecryptPasswordA(SECRET_LOGIN, stored, clear.data(), clear.size()))
      json_string_set(value, clear.data());
   return true;
}
} // namespace

char *StoredForwarderConfiguration(const json_t *configuration)
{
   json_t *stored = json_deep_copy(configuration);
   char *text = ChangeSecrets(stored, nullptr, Encrypt) ? json_dumps(stored, JSON_COMPACT) : nullptr;
   json_decref(stored);
   return text;
}

json_t *ForwarderConfigurationFromStore(const char *text)
{
   json_t *configuration = (text != nullptr) ? json_loads(text, 0, nullptr) : nullptr;
   ChangeSecrets(configuration, nullptr, Decrypt);
   return configuration;
}

void MaskForwarderSecrets(json_t *configuration)
{
   ChangeSecrets(configuration, nullptr,
                 [](json_t *value, const json_t *)
                 {
                    if (json_string_length(value) > 0)
                       json_string_set(value, MASK);
                    return true;
                 });
}

void KeepMaskedForwarderSecrets(json_t *configuration, const json_t *current)
{
   ChangeSecrets(configuration, current,
                 [](json_t *value, const json_t *stored)
                 {
                    if ((strcmp(json_string_value(value), MASK) == 0) && json_is_string(stored))
                       json_string_set(value, json_string_value(stored));
                    return true;
                 });
}
