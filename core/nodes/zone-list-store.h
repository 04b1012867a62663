// Reading and replacing the lists kept per zone UIN: the pieces every list
// shares, so each list only names its queries and binds its own columns.
#pragma once

#include <ovdb.h>

#include <functional>

class OVCPMessage;

using StatementBinder = std::function<void(db_statement_t *statement)>;
using RowReader = std::function<void(db_result_t *result, int row)>;

// Calls reader for every row of the query on a pooled connection; false
// when the query cannot be prepared or run.
bool ReadZoneListRows(const wchar_t *query, const StatementBinder &bind, const RowReader &reader);

// The one-zone list of a reply: a query bound to the zone UIN.
StatementBinder BindZone(int32_t zoneUIN);

// Whether a row of that zone goes into the all-zones list of the user: the
// global list always does, another zone's only when the zone exists and the
// user may change it or read its credentials. User 0 sees every row.
bool IsZoneRowVisible(int32_t zoneUIN, uint32_t userId);

// A list reply: VID_RCC and, when the query succeeds, the number of
// records written in countField. The writer gets each record's index in
// the reply. The all-zones form writes only the rows the user may see,
// their zone read from zoneColumn.
using RecordWriter = std::function<void(db_result_t *result, int row, uint32_t index)>;
using ZoneRecordWriter = std::function<void(db_result_t *result, int row, int32_t zoneUIN, uint32_t index)>;
void ReplyZoneList(OVCPMessage *reply, uint32_t countField, const wchar_t *query, const StatementBinder &bind, const RecordWriter &writer);
void ReplyAllZonesList(OVCPMessage *reply, uint32_t countField, const wchar_t *query, const StatementBinder &bind, int zoneColumn,
                       uint32_t userId, const ZoneRecordWriter &writer);

// A text column into the reply, left out when the column is null; secrets
// are decrypted under the zone first.
void SetTextField(OVCPMessage *reply, uint32_t fieldId, db_result_t *result, int row, int column);
void SetSecretField(OVCPMessage *reply, uint32_t fieldId, db_result_t *result, int row, int column, int32_t zoneUIN);

// Binds a text field of the request (null when absent), or its stored
// secret form under the zone (false when it cannot be encrypted).
void BindRequestText(db_statement_t *statement, int pos, const OVCPMessage &request, uint32_t fieldId);
bool BindRequestSecret(db_statement_t *statement, int pos, const OVCPMessage &request, uint32_t fieldId, int32_t zoneUIN);

struct ZoneListReplace
{
   const wchar_t *deleteQuery;
   StatementBinder bindDeleteKey;
   const wchar_t *insertQuery;
   int count;
   // Binds entry position (1-based, the stored id) of the request; false
   // fails the replace.
   std::function<bool(db_statement_t *statement, int position)> bindEntry;
   int32_t zoneUIN;
   uint32_t notification;
   // Runs after the commit, before the sessions are notified; may be empty.
   std::function<void()> afterCommit;
};

// Deletes the zone's rows and inserts the new ones in one transaction, then
// notifies every session of the change: RCC_SUCCESS. RCC_DB_FAILURE, with
// the old rows kept and nothing notified, when any step fails.
uint32_t ReplaceZoneList(const ZoneListReplace &replace);

// A list of one secret an entry (SNMP communities, agent shared secrets):
// the request and the one-zone reply hold secret k in VID_LIST_BASE + k.
struct SecretList
{
   const wchar_t *zoneQuery;   // the zone's secrets, bound to the zone
   const wchar_t *deleteQuery; // bound to the zone
   const wchar_t *insertQuery; // zone, id, secret
   uint32_t countField;
   uint32_t notification;
};

void GetSecretList(const SecretList &list, int32_t zoneUIN, OVCPMessage *reply);
uint32_t UpdateSecretList(const SecretList &list, const OVCPMessage &request, int32_t zoneUIN);
