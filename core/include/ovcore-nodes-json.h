// What a node's JSON form may carry to whom. Its logins, passwords and
// shared secrets are in it only when the caller asks for them
// (NODE_JSON_SECRETS) and holds the read-credentials right on the node; export files
// and audit values never carry them.
//
// Thread-safety: the functions read the object's access list under its
// own lock and build the form as Node::toJson does.
#pragma once

#include <cstdint>

class NetObj;
typedef struct json_t json_t;

// Asks Node::toJson for the secrets.
constexpr uint32_t NODE_JSON_SECRETS = 0x01;

// Asked for in flags, and MayReadCredentials for the user's rights.
bool NodeJsonCarriesSecrets(const NetObj &object, uint32_t userId, uint32_t flags);
// The object's JSON for a user: NODE_JSON_SECRETS stays in flags only when
// NodeJsonCarriesSecrets says so. New for the caller.
json_t *ObjectJsonForUser(NetObj &object, uint32_t userId, uint32_t flags);
// The form of export files and audit values, never with secrets.
json_t *ObjectJsonWithoutSecrets(NetObj &object, uint32_t flags);
