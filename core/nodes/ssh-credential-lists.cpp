// The SSH credentials of the zones, for clients and for the probes.
#include "ovcore-nodes-credentials.h"
#include "zone-list-store.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovtext.h>

void GetSshCredentialList(int32_t zoneUIN, OVCPMessage *reply)
{
   ReplyZoneList(reply, VID_NUM_ELEMENTS,
                 L"SELECT login,password,key_id FROM ssh_credentials WHERE zone_uin=? ORDER BY zone_uin DESC, id ASC", BindZone(zoneUIN),
                 [&](db_result_t *result, int row, uint32_t index)
                 {
                    uint32_t fieldId = VID_LIST_BASE + 10 * index;
                    SetTextField(reply, fieldId, result, row, 0);
                    SetSecretField(reply, fieldId + 1, result, row, 1, zoneUIN);
                    reply->setField(fieldId + 2, DBGetFieldInt32(result, row, 2));
                 });
}

void GetFullSshCredentialList(uint32_t userId, OVCPMessage *reply)
{
   ReplyAllZonesList(reply, VID_NUM_ELEMENTS, L"SELECT zone_uin,login,password,key_id FROM ssh_credentials ORDER BY zone_uin,id", nullptr,
                     0, userId,
                     [&](db_result_t *result, int row, int32_t zoneUIN, uint32_t index)
                     {
                        uint32_t fieldId = VID_LIST_BASE + 10 * index;
                        reply->setField(fieldId, zoneUIN);
                        SetTextField(reply, fieldId + 1, result, row, 1);
                        SetSecretField(reply, fieldId + 2, result, row, 2, zoneUIN);
                        reply->setField(fieldId + 3, DBGetFieldInt32(result, row, 3));
                     });
}

uint32_t UpdateSshCredentialList(const OVCPMessage &request, int32_t zoneUIN)
{
   ZoneListReplace replace{L"DELETE FROM ssh_credentials WHERE zone_uin=?",
                           BindZone(zoneUIN),
                           L"INSERT INTO ssh_credentials (zone_uin,id,login,password,key_id) VALUES(?,?,?,?,?)",
                           ReadListCount(request, VID_NUM_ELEMENTS),
                           [&](db_statement_t *statement, int position)
                           {
                              uint32_t fieldId = VID_LIST_BASE + 10 * (position - 1);
                              DBBind(statement, 1, DB_SQLTYPE_INTEGER, zoneUIN);
                              DBBind(statement, 2, DB_SQLTYPE_INTEGER, position);
                              BindRequestText(statement, 3, request, fieldId);
                              DBBind(statement, 5, DB_SQLTYPE_INTEGER, request.getFieldAsInt32(fieldId + 2));
                              return BindRequestSecret(statement, 4, request, fieldId + 1, zoneUIN);
                           },
                           zoneUIN,
                           NOTIFY_SSH_CREDENTIALS_CHANGED,
                           nullptr};
   return ReplaceZoneList(replace);
}

std::vector<SSHCredentials> GetSSHCredentials(int32_t zoneUIN)
{
   std::vector<SSHCredentials> credentials;
   ReadZoneListRows(L"SELECT login,password,key_id,zone_uin FROM ssh_credentials WHERE (zone_uin=? OR zone_uin=-1) "
                    L"ORDER BY zone_uin DESC, id ASC",
                    BindZone(zoneUIN),
                    [&](db_result_t *result, int row)
                    {
                       SSHCredentials entry;
                       DBGetField(result, row, 0, entry.login, countof(entry.login));
                       String password = DecryptZoneSecret(DBGetFieldInt32(result, row, 3), DBGetFieldAsString(result, row, 1));
                       wcslcpy(entry.password, password.cstr(), countof(entry.password));
                       entry.keyId = DBGetFieldUInt32(result, row, 2);
                       credentials.push_back(entry);
                    });
   return credentials;
}
