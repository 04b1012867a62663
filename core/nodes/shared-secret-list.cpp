// The agent shared secrets of the zones, for clients.
#include "ovcore-nodes-credentials.h"
#include "zone-list-store.h"

#include <ovcp-fields.h>
#include <ovcp.h>

static const SecretList s_sharedSecrets = {
    L"SELECT secret FROM shared_secrets WHERE zone=? ORDER BY id ASC", L"DELETE FROM shared_secrets WHERE zone=?",
    L"INSERT INTO shared_secrets (zone,id,secret) VALUES(?,?,?)", VID_NUM_ELEMENTS, NOTIFY_SECRET_CONFIG_CHANGED};

void GetSharedSecretList(int32_t zoneUIN, OVCPMessage *reply)
{
   GetSecretList(s_sharedSecrets, zoneUIN, reply);
}

void GetFullSharedSecretList(uint32_t userId, OVCPMessage *reply)
{
   ReplyAllZonesList(reply, VID_NUM_ELEMENTS, L"SELECT zone,secret FROM shared_secrets ORDER BY zone DESC, id ASC", nullptr, 0, userId,
                     [&](db_result_t *result, int row, int32_t zoneUIN, uint32_t index)
                     {
                        uint32_t fieldId = VID_LIST_BASE + 10 * index;
                        SetSecretField(reply, fieldId, result, row, 1, zoneUIN);
                        reply->setField(fieldId + 1, zoneUIN);
                     });
}

uint32_t UpdateSharedSecretList(const OVCPMessage &request, int32_t zoneUIN)
{
   return UpdateSecretList(s_sharedSecrets, request, zoneUIN);
}

std::vector<String> GetSharedSecrets(int32_t zoneUIN)
{
   std::vector<String> secrets;
   ReadZoneListRows(L"SELECT secret,zone FROM shared_secrets WHERE zone=? OR zone=-1 ORDER BY zone DESC, id ASC", BindZone(zoneUIN),
                    [&](db_result_t *result, int row) {
                       secrets.push_back(DecryptZoneSecret(DBGetFieldInt32(result, row, 1), DBGetFieldAsString(result, row, 0)).left(127));
                    });
   return secrets;
}
