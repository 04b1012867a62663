// The SSH key store's map, its rows and its client forms. Private keys are
// written in the encrypted stored form under a login of their key id, so a
// copied table does not give the keys away; rows written in clear before
// still load.
#include "ssh-key-users.h"

#include "ovcore-comm-ssh-keys.h"
#include "ovcore-comm.h"
#include "ovcore-kernel-db-merge.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-kernel-stored-secrets.h"
#include "ovcore-kernel-thread-pools.h"
#include "../kernel/pooled-connection.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovhash.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <jansson.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cwctype>

#define SSH_KEYS_DEBUG_TAG L"ssh.keys"

// Not 4096: the size the key store has always generated, which agents and
// devices already hold.
static const int SSH_KEY_BITS = 4056;

static SynchronizedSharedHashMap<uint32_t, SshKeyPair> s_sshKeys;

static String SshKeyLogin(uint32_t id)
{
   wchar_t login[32];
   swprintf(login, 32, L"ssh-key-%u", id);
   return String(login);
}

static std::string SealPrivateKey(uint32_t id, const std::string &privateKey)
{
   String stored;
   if (privateKey.empty() || !EncryptStoredSecret(SshKeyLogin(id), String(privateKey.c_str()), &stored))
      return std::string();
   char *utf8 = stored.getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

static std::string OpenPrivateKey(uint32_t id, const char *stored)
{
   String text = DecryptStoredSecret(SshKeyLogin(id), String(stored));
   char *utf8 = text.getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

static std::string FieldUTF8(db_result_t *result, int row, int column)
{
   char *value = DBGetFieldUTF8(result, row, column, nullptr, 0);
   std::string text = (value != nullptr) ? value : "";
   MemFree(value);
   return text;
}

bool LoadSshKeys()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT id,name,public_key,private_key FROM ssh_keys");
   bool loaded = DBReadRows(result,
                            [](db_result_t *rows, int row)
                            {
                               auto key = std::make_shared<SshKeyPair>();
                               key->id = DBGetFieldUInt32(rows, row, 0);
                               key->name = DBGetFieldAsString(rows, row, 1);
                               key->publicKey = FieldUTF8(rows, row, 2);
                               key->privateKey = OpenPrivateKey(key->id, FieldUTF8(rows, row, 3).c_str());
                               s_sshKeys.set(key->id, key);
                            });
   if (!loaded)
      ovlog_write_tag(OVLOG_ERROR, SSH_KEYS_DEBUG_TAG, L"Error loading ssh keys configuration from database");
   DBConnectionPoolReleaseConnection(hdb);
   return loaded;
}

static void BindTextOrNull(db_statement_t *statement, int position, const std::string &text)
{
   if (text.empty())
      DBBind(statement, position, DB_SQLTYPE_TEXT, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   else
      DBBind(statement, position, DB_SQLTYPE_TEXT, String(text.c_str()), DB_BIND_TRANSIENT);
}

static void WriteSshKeyRow(std::shared_ptr<SshKeyPair> key)
{
   static const wchar_t *const columns[] = {L"name", L"public_key", L"private_key", nullptr};
   PooledConnection hdb;
   DBStatementOwner statement = DBPrepareMerge(hdb, L"ssh_keys", L"id", key->id, columns);
   if (statement != nullptr)
   {
      DBBind(statement.get(), 1, DB_SQLTYPE_VARCHAR, key->name, DB_BIND_STATIC);
      BindTextOrNull(statement.get(), 2, key->publicKey);
      BindTextOrNull(statement.get(), 3, SealPrivateKey(key->id, key->privateKey));
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, key->id);
      DBExecute(statement.get());
   }
}

static void DeleteSshKeyRow(uint32_t id)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"DELETE FROM ssh_keys WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, id);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

static void StoreSshKey(const std::shared_ptr<SshKeyPair> &key)
{
   s_sshKeys.set(key->id, key);
   ThreadPoolExecuteSerialized(g_mainThreadPool, SshKeyLogin(key->id), WriteSshKeyRow, key);
   NotifyClientSessions(NOTIFY_SSHKEYS_MODIFIED, 0);
}

static bool IsValidSshKeyName(const wchar_t *name)
{
   if ((name == nullptr) || (wcslen(name) > SSH_KEY_NAME_MAX_LENGTH))
      return false;
   for (const wchar_t *p = name; *p != 0; p++)
      if (!iswspace(*p))
         return true;
   return false;
}

uint32_t GenerateSshKey(const wchar_t *name, uint32_t *id)
{
   if (!IsValidSshKeyName(name))
      return RCC_INVALID_OBJECT_NAME;
   auto key = std::make_shared<SshKeyPair>();
   key->id = CreateUniqueId(IDG_SSH_KEYS);
   if (key->id == 0)
      return RCC_DB_FAILURE;
   key->name = name;
   EVP_PKEY *rsa = EVP_RSA_gen(SSH_KEY_BITS);
   if (rsa == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, SSH_KEYS_DEBUG_TAG, L"SshKeyData::generateNewKeys: failed to generate RSA key");
      return RCC_INTERNAL_ERROR;
   }
   bool encoded = EncodeRsaSshKeyPair(rsa, name, &key->privateKey, &key->publicKey);
   EVP_PKEY_free(rsa);
   if (!encoded)
   {
      ovlog_write_tag(OVLOG_ERROR, SSH_KEYS_DEBUG_TAG, L"SshKeyData::generateNewKeys: failed to generate RSA key components");
      return RCC_INTERNAL_ERROR;
   }
   StoreSshKey(key);
   *id = key->id;
   return RCC_SUCCESS;
}

uint32_t CreateOrEditSshKey(uint32_t id, const wchar_t *name, const char *privateKey, uint32_t *newId)
{
   std::shared_ptr<SshKeyPair> current = (id != 0) ? s_sshKeys.getShared(id) : nullptr;
   if ((id != 0) && (current == nullptr))
      return RCC_INVALID_SSH_KEY_ID;
   if (!IsValidSshKeyName(name))
      return RCC_INVALID_OBJECT_NAME;
   auto key = std::make_shared<SshKeyPair>();
   if (privateKey != nullptr)
   {
      if (!ParseOpenSshPrivateKey(privateKey, name, &key->privateKey, &key->publicKey))
         return RCC_INVALID_ARGUMENT;
   }
   else if (current == nullptr)
   {
      return RCC_INVALID_ARGUMENT;
   }
   else
   {
      key->privateKey = current->privateKey;
      key->publicKey = current->publicKey;
   }
   key->id = (id != 0) ? id : CreateUniqueId(IDG_SSH_KEYS);
   if (key->id == 0)
      return RCC_DB_FAILURE;
   key->name = name;
   StoreSshKey(key);
   *newId = key->id;
   return RCC_SUCCESS;
}

uint32_t CreateOrEditSshKey(const OVCPMessage &request, uint32_t *newId)
{
   wchar_t name[SSH_KEY_NAME_MAX_LENGTH + 2];
   request.getFieldAsString(VID_NAME, name, SSH_KEY_NAME_MAX_LENGTH + 2);
   char *privateKey = request.getFieldAsUtf8String(VID_PRIVATE_KEY);
   uint32_t rcc = CreateOrEditSshKey(request.getFieldAsUInt32(VID_SSH_KEY_ID), name, privateKey, newId);
   MemFree(privateKey);
   return rcc;
}

uint32_t CreateOrEditSshKey(uint32_t id, json_t *json, uint32_t *newId)
{
   if ((id != 0) && !s_sshKeys.contains(id))
      return RCC_INVALID_SSH_KEY_ID;
   json_t *name = json_object_get(json, "name");
   if (!json_is_string(name))
      return RCC_INVALID_OBJECT_NAME;
   json_t *privateKey = json_object_get(json, "privateKey");
   if ((privateKey != nullptr) && !json_is_string(privateKey))
      return RCC_INVALID_ARGUMENT;
   return CreateOrEditSshKey(id, String(json_string_value(name)), (privateKey != nullptr) ? json_string_value(privateKey) : nullptr, newId);
}

uint32_t DeleteSshKey(uint32_t id, bool force, std::vector<uint32_t> *nodes)
{
   if (!s_sshKeys.contains(id))
      return RCC_INVALID_SSH_KEY_ID;
   std::vector<uint32_t> users = NodesUsingSshKey(id);
   if (!users.empty() && !force)
   {
      if (nodes != nullptr)
         nodes->insert(nodes->end(), users.begin(), users.end());
      return RCC_SSH_KEY_IN_USE;
   }
   ReleaseSshKeyFromNodes(id);
   ThreadPoolExecuteSerialized(g_mainThreadPool, SshKeyLogin(id), DeleteSshKeyRow, id);
   s_sshKeys.remove(id);
   NotifyClientSessions(NOTIFY_SSHKEYS_MODIFIED, 0);
   return RCC_SUCCESS;
}

std::shared_ptr<SshKeyPair> FindSshKey(uint32_t id)
{
   return s_sshKeys.getShared(id);
}

void GetSshKeys(OVCPMessage *msg, bool withPublicKeys)
{
   uint32_t fieldId = VID_LIST_BASE;
   uint32_t count = 0;
   s_sshKeys.forEach(
       [&](const uint32_t &, SshKeyPair *key)
       {
          msg->setField(fieldId, key->id);
          msg->setField(fieldId + 1, key->name);
          if (withPublicKeys && !key->publicKey.empty())
             msg->setFieldFromUtf8String(fieldId + 2, key->publicKey.c_str());
          fieldId += 5;
          count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   msg->setField(VID_SSH_KEY_COUNT, count);
}

static json_t *SshKeyToJson(const SshKeyPair &key, bool withPublicKey)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(key.id));
   char *name = key.name.getUTF8String();
   json_object_set_new(json, "name", json_string(name));
   MemFree(name);
   if (withPublicKey && !key.publicKey.empty())
      json_object_set_new(json, "publicKey", json_string(key.publicKey.c_str()));
   return json;
}

json_t *GetSshKeysAsJson(bool withPublicKeys)
{
   json_t *list = json_array();
   s_sshKeys.forEach(
       [&](const uint32_t &, SshKeyPair *key)
       {
          json_array_append_new(list, SshKeyToJson(*key, withPublicKeys));
          return EnumerationCallbackResult::CONTINUE;
       });
   return list;
}

json_t *GetSshKeyByIdAsJson(uint32_t id)
{
   std::shared_ptr<SshKeyPair> key = s_sshKeys.getShared(id);
   return (key != nullptr) ? SshKeyToJson(*key, true) : nullptr;
}
