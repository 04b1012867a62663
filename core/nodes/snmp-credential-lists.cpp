// The SNMP communities and SNMPv3 users of the zones, for clients.
#include "ovcore-nodes-credentials.h"
#include "zone-list-store.h"

#include <ovcp-fields.h>
#include <ovcp.h>

static const SecretList s_communities = {
    L"SELECT community FROM snmp_communities WHERE zone=? ORDER BY id ASC", L"DELETE FROM snmp_communities WHERE zone=?",
    L"INSERT INTO snmp_communities (zone,id,community) VALUES(?,?,?)", VID_NUM_STRINGS, NOTIFY_COMMUNITIES_CONFIG_CHANGED};

void GetCommunityList(int32_t zoneUIN, OVCPMessage *reply)
{
   GetSecretList(s_communities, zoneUIN, reply);
}

void GetFullCommunityList(uint32_t userId, OVCPMessage *reply)
{
   ReplyAllZonesList(reply, VID_NUM_STRINGS, L"SELECT zone,community FROM snmp_communities ORDER BY zone DESC, id ASC", nullptr, 0, userId,
                     [&](db_result_t *result, int row, int32_t zoneUIN, uint32_t index)
                     {
                        SetSecretField(reply, VID_LIST_BASE + index, result, row, 1, zoneUIN);
                        reply->setField(VID_LIST_BASE_2 + index, zoneUIN);
                     });
}

uint32_t UpdateCommunityList(const OVCPMessage &request, int32_t zoneUIN)
{
   return UpdateSecretList(s_communities, request, zoneUIN);
}

// The stored communities are encrypted with a salt of their own, so the
// query cannot compare them: each is decrypted under its zone here.
bool IsKnownCommunity(int32_t zoneUIN, const char *community)
{
   String wanted(community);
   bool found = false;
   bool readable = ReadZoneListRows(L"SELECT zone,community FROM snmp_communities WHERE zone=? OR zone=-1", BindZone(zoneUIN),
                                    [&](db_result_t *result, int row)
                                    {
                                       if (!found && !DBIsNull(result, row, 1))
                                          found = DecryptZoneSecret(DBGetFieldInt32(result, row, 0), DBGetFieldAsString(result, row, 1))
                                                      .equals(wanted);
                                    });
   return readable && found;
}

// One USM record from columns user_name, auth_method, priv_method,
// auth_password, priv_password and comments at those positions.
static void SetUsmRecord(OVCPMessage *reply, uint32_t index, db_result_t *result, int row, int commentsColumn, int32_t zoneUIN)
{
   uint32_t fieldId = VID_LIST_BASE + 10 * index;
   SetTextField(reply, fieldId, result, row, 0);
   reply->setField(fieldId + 1, static_cast<int16_t>(DBGetFieldInt32(result, row, 1)));
   reply->setField(fieldId + 2, static_cast<int16_t>(DBGetFieldInt32(result, row, 2)));
   SetSecretField(reply, fieldId + 3, result, row, 3, zoneUIN);
   SetSecretField(reply, fieldId + 4, result, row, 4, zoneUIN);
   reply->setField(fieldId + 5, zoneUIN);
   SetTextField(reply, fieldId + 6, result, row, commentsColumn);
}

void GetUsmCredentialList(int32_t zoneUIN, OVCPMessage *reply)
{
   ReplyZoneList(
       reply, VID_NUM_RECORDS,
       L"SELECT user_name,auth_method,priv_method,auth_password,priv_password,comments FROM usm_credentials WHERE zone=? ORDER BY id ASC",
       BindZone(zoneUIN), [&](db_result_t *result, int row, uint32_t index) { SetUsmRecord(reply, index, result, row, 5, zoneUIN); });
}

void GetFullUsmCredentialList(uint32_t userId, OVCPMessage *reply)
{
   ReplyAllZonesList(reply, VID_NUM_RECORDS,
                     L"SELECT user_name,auth_method,priv_method,auth_password,priv_password,zone,comments FROM usm_credentials "
                     L"ORDER BY zone DESC, id ASC",
                     nullptr, 5, userId,
                     [&](db_result_t *result, int row, int32_t zoneUIN, uint32_t index)
                     { SetUsmRecord(reply, index, result, row, 6, zoneUIN); });
}

uint32_t UpdateUsmCredentialList(const OVCPMessage &request, int32_t zoneUIN)
{
   ZoneListReplace replace{L"DELETE FROM usm_credentials WHERE zone=?",
                           BindZone(zoneUIN),
                           L"INSERT INTO usm_credentials (zone,id,user_name,auth_method,priv_method,auth_password,priv_password,comments) "
                           L"VALUES(?,?,?,?,?,?,?,?)",
                           ReadListCount(request, VID_NUM_RECORDS),
                           [&](db_statement_t *statement, int position)
                           {
                              uint32_t fieldId = VID_LIST_BASE + 10 * (position - 1);
                              DBBind(statement, 1, DB_SQLTYPE_INTEGER, zoneUIN);
                              DBBind(statement, 2, DB_SQLTYPE_INTEGER, position);
                              BindRequestText(statement, 3, request, fieldId);
                              DBBind(statement, 4, DB_SQLTYPE_INTEGER, static_cast<int32_t>(request.getFieldAsUInt16(fieldId + 1)));
                              DBBind(statement, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(request.getFieldAsUInt16(fieldId + 2)));
                              BindRequestText(statement, 8, request, fieldId + 5);
                              return BindRequestSecret(statement, 6, request, fieldId + 3, zoneUIN) &&
                                     BindRequestSecret(statement, 7, request, fieldId + 4, zoneUIN);
                           },
                           zoneUIN,
                           NOTIFY_USM_CONFIG_CHANGED,
                           nullptr};
   return ReplaceZoneList(replace);
}
