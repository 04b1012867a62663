// Object creation on a client's behalf from a JSON request (the web API's):
// any creatable class, below the parent the request names, with the
// creating user's rights checked on the parent and the class checked
// against the parent's, then the request's common members applied, the
// asset links made, the object stored in the database, the creation
// audited and the object shown to clients. A refusal changes nothing; a
// failure after the object was built deletes it again, and a database that
// could not store it answers RCC_DB_FAILURE.
//
// Thread-safety: runs on the caller's thread and takes no lock of its own;
// the indexes and the objects lock themselves. Blocks on the database.
#pragma once

#include <cstdint>
#include <memory>

class GenericClientSession;
class NetObj;
typedef struct json_t json_t;

// A client result code. request is only read; session (not null) is the
// creating user's and receives the audit records. createdObject is emptied
// first and set on success. conflicts, when not null, is set to null first
// and receives a new array of the IDs of the subnets a refused subnet
// overlaps; the caller owns it.
uint32_t CreateObjectFromJSON(json_t *request, GenericClientSession *session, std::shared_ptr<NetObj> *createdObject, json_t **conflicts);
