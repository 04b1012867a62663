// Audit records for client sessions: the audit log hands each record to the
// sessions here, and only a session subscribed to its channel whose user
// holds the audit log's right receives it, so that no user reads the others'
// audit trail without that right.
//
// Thread-safety: records arrive on any writer's thread; the registry locks
// for itself.
#pragma once

// Registers the delivery with the audit log; the session manager calls it
// once as it starts.
void StartAuditRecordDelivery();
