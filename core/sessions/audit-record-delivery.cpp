// Audit records to the entitled client sessions.
#include "ovcore-sessions-audit.h"

#include "ovcore-security-audit.h"
#include "ovcore-sessions.h"

static bool MayReceiveAuditRecords(ClientSession *session)
{
   return ((session->getSystemAccessRights() & SYSTEM_ACCESS_VIEW_AUDIT_LOG) != 0) && session->isSubscribedTo(AUDIT_NOTIFICATION_CHANNEL);
}

static void DeliverAuditRecord(const OVCPMessage &record)
{
   NotifyClientSessions(record, MayReceiveAuditRecords);
}

void StartAuditRecordDelivery()
{
   SetAuditRecordListener(DeliverAuditRecord);
}
