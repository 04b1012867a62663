// The SSH key store: named key pairs that nodes refer to by id and that
// agents fetch over their link. Keys are generated here (RSA) or imported as
// unencrypted OpenSSH private keys that pass a strict structural check. The
// map in memory is the reference; rows of ssh_keys follow on the main pool,
// in order per key, with the private key in the encrypted stored form.
//
// Thread-safety: any thread. An edit replaces a key as a whole; a reader
// keeps the version it took.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AgentConnectionEx;
typedef struct evp_pkey_st EVP_PKEY;
class OVCPMessage;
typedef struct json_t json_t;

#define SSH_KEY_NAME_MAX_LENGTH 254

struct SshKeyPair
{
   uint32_t id = 0;
   String name;
   std::string publicKey;  // OpenSSH public key line, UTF-8; empty when none
   std::string privateKey; // PEM or OpenSSH private key text, UTF-8; empty when none
};

// Client result codes: RCC_INVALID_OBJECT_NAME, RCC_INTERNAL_ERROR, RCC_SUCCESS.
uint32_t GenerateSshKey(const wchar_t *name, uint32_t *id);
// id 0 creates a key; privateKey null keeps an existing key's pair.
uint32_t CreateOrEditSshKey(uint32_t id, const wchar_t *name, const char *privateKey, uint32_t *newId);
uint32_t CreateOrEditSshKey(const OVCPMessage &request, uint32_t *newId);
uint32_t CreateOrEditSshKey(uint32_t id, json_t *json, uint32_t *newId);
// nodes (may be null) receives the ids of the nodes using the key when it
// is in use and force is false.
uint32_t DeleteSshKey(uint32_t id, bool force, std::vector<uint32_t> *nodes);
void GetSshKeys(OVCPMessage *msg, bool withPublicKeys);
json_t *GetSshKeysAsJson(bool withPublicKeys);
// Null when there is no such key.
json_t *GetSshKeyByIdAsJson(uint32_t id);
std::shared_ptr<SshKeyPair> FindSshKey(uint32_t id);
// True when the agent behind the connection may receive the key: the link
// is confidential, and the key belongs to the connection's node or to a
// node that uses that node as its SSH proxy.
bool IsSshKeyServableTo(AgentConnectionEx *connection, uint32_t keyId);

// The nodes that refer to the keys, as the node layer above keeps them: it
// installs its side at start-up, before any key is deleted or served.
struct SshKeyUsers
{
   // Identifiers of the nodes that use the key.
   std::vector<uint32_t> (*nodesUsing)(uint32_t keyId);
   // Whether the node itself uses the key, or a node that reaches SSH
   // through it does.
   bool (*usedByOrThrough)(uint32_t keyId, uint32_t nodeId);
   // Takes the key off every node that uses it; the nodes are not marked
   // modified, their stored id changes with their next save.
   void (*release)(uint32_t keyId);
};
void SetSshKeyUsers(SshKeyUsers users);

// "type Base64(blob) name" with the name in UTF-8.
std::string SshPublicKeyLine(const char *typeName, const uint8_t *blob, size_t size, const wchar_t *name);
// The PEM text of an RSA private key (PKCS #1, 64 columns) and its OpenSSH
// public key line ending in the name; false when the key cannot be encoded.
bool EncodeRsaSshKeyPair(EVP_PKEY *key, const wchar_t *name, std::string *privateKey, std::string *publicKey);
// True when text is an acceptable unencrypted OpenSSH private key; the
// normalised text and the public key line (ending in name) are returned.
bool ParseOpenSshPrivateKey(const char *text, const wchar_t *name, std::string *normalised, std::string *publicKey);
