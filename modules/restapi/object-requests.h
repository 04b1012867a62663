// The opening of a request on one object and the common body of the
// changes made to an object through its JSON form: what every handler
// that reads or changes one object goes through.
#pragma once

#include "restapi.h"

#include <ovcore-objects-netobj.h>

#include <initializer_list>
#include <memory>

// The object the request's ":object-id" addresses, when the user holds
// every right of one of the two masks; or null with the status to answer
// without body: 400 for no identifier, 404 for an object that does not
// exist or is being deleted, 403 for missing rights. A refusal of a mask
// asking for modify is audited.
std::shared_ptr<NetObj> GetObjectForRequest(Context *context, uint64_t rights, uint64_t alternativeRights, int *status);
// As above for an identifier the caller read itself.
std::shared_ptr<NetObj> GetObjectById(Context *context, uint32_t objectId, uint64_t rights, uint64_t alternativeRights,
                                      int *status);

// The failure record of a change the user may not make to the object.
void AuditRefusedModification(Context *context, const NetObj &object);

// The object as changes answer it: its JSON form, with credentials for a
// user who may read them, and the user's rights.
json_t *ChangedObjectJson(NetObj &object, uint32_t userId);
// The object's form in audit records, never with credentials.
json_t *ObjectAuditJson(NetObj &object);

// The success record of a change: the object before (released here) and
// now; auditText holds the object's name and identifier.
void AuditObjectChange(Context *context, NetObj &object, json_t *oldValue, const wchar_t *auditText);

// True when the object's change (and what it touched on its parents and
// children, and on the others named) is in the database; otherwise the
// context holds the reason of a 503 answer and the change waits in memory
// for the syncer's next pass. A change is answered as done only once this
// held.
bool StoreObjectChange(Context *context, const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others = {});
// As above for a change that passed down to every object below it.
bool StoreObjectTreeChange(Context *context, const std::shared_ptr<NetObj> &object);

// Applies the request document to the object through its JSON modification,
// under the group's name when there is one; audits the change with the
// object before and after (auditText holds the name and the identifier),
// saves it and answers with the changed object, with the reason the core
// refused it, 403 for a newly named poller, proxy or container the user
// may not modify, or 503 when the database did not take the change.
int ApplyJsonPatch(Context *context, const std::shared_ptr<NetObj> &object, const char *group, const wchar_t *auditText);
