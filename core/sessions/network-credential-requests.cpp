// The zones' network credential lists as clients read and replace them:
// SNMP communities, SNMPv3 USM credentials, agent shared secrets,
// well-known ports per protocol tag and SSH credentials. The lists hold
// secrets, so reading one zone's lists takes the right to change the zone
// or to read its credentials, and no list text is ever logged.
#include "network-credential-requests.h"

#include "ovcore-classes-zone.h"
#include "ovcore-nodes-credentials.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <functional>

namespace
{
constexpr int32_t GLOBAL_ZONE = -1;

// The one-zone and all-zones operations of a list, the tag already bound.
struct CredentialList
{
   std::function<void(int32_t, OVCPMessage *)> zone;
   std::function<void(uint32_t, OVCPMessage *)> allZones;
};

CredentialList ListOfCommand(uint16_t code, const wchar_t *tag)
{
   switch (code)
   {
      case CMD_GET_COMMUNITY_LIST:
         return {GetCommunityList, GetFullCommunityList};
      case CMD_GET_USM_CREDENTIALS:
         return {GetUsmCredentialList, GetFullUsmCredentialList};
      case CMD_GET_SHARED_SECRET_LIST:
         return {GetSharedSecretList, GetFullSharedSecretList};
      case CMD_GET_WELL_KNOWN_PORT_LIST:
         return {[tag](int32_t zone, OVCPMessage *reply) { GetWellKnownPortList(tag, zone, reply); },
                 [tag](uint32_t userId, OVCPMessage *reply) { GetFullWellKnownPortList(tag, userId, reply); }};
      default:
         return {GetSshCredentialList, GetFullSshCredentialList};
   }
}

bool MayReadZoneCredentials(const Zone &zone, uint32_t userId)
{
   return MayReadCredentials(zone.getUserRights(userId));
}
} // namespace

void HandleGetNetworkCredentials(ClientSession &session, const OVCPMessage &request)
{
   wchar_t tag[16];
   request.getFieldAsString(VID_WELL_KNOWN_PORT_TAG, tag, 16);
   CredentialList list = ListOfCommand(request.getCode(), tag);
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());

   if (!request.isFieldExist(VID_ZONE_UIN))
   {
      if (session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
         list.allZones(session.getUserId(), &reply);
      else
         reply.setField(VID_RCC, RCC_ACCESS_DENIED);
      session.sendMessage(reply);
      return;
   }

   int32_t zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   if (zoneUIN == GLOBAL_ZONE)
   {
      if (session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
         list.zone(zoneUIN, &reply);
      else
         reply.setField(VID_RCC, RCC_ACCESS_DENIED);
      session.sendMessage(reply);
      return;
   }

   std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
   if (zone == nullptr)
      reply.setField(VID_RCC, RCC_INVALID_ZONE_ID);
   else if (!MayReadZoneCredentials(*zone, session.getUserId()))
      reply.setField(VID_RCC, RCC_ACCESS_DENIED);
   else
      list.zone(zoneUIN, &reply);
   session.sendMessage(reply);
}

namespace
{
// What a replace request names: the list's operation and its audit texts.
struct ListReplacement
{
   std::function<uint32_t(const OVCPMessage &, int32_t)> replace;
   const wchar_t *updated;
   const wchar_t *denied;
};
} // namespace

// The zone's right check, the replacement and its audit record, the same
// for every list.
static void ReplaceZoneList(ClientSession *session, const OVCPMessage &request, const ListReplacement &list)
{
   int32_t zoneUIN = request.getFieldAsInt32(VID_ZONE_UIN);
   uint32_t auditObjectId = 0;
   bool allowed;
   if (zoneUIN == GLOBAL_ZONE)
   {
      allowed = session->hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG);
   }
   else
   {
      std::shared_ptr<Zone> zone = FindZoneByUIN(zoneUIN);
      if (zone == nullptr)
      {
         session->sendResult(request.getId(), RCC_INVALID_ZONE_ID);
         return;
      }
      auditObjectId = zone->getId();
      allowed = zone->checkAccessRights(session->getUserId(), OBJECT_ACCESS_MODIFY);
   }
   if (!allowed)
   {
      session->writeAuditLog(L"SYSCFG", false, auditObjectId, L"%ls", list.denied);
      session->sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   uint32_t rcc = list.replace(request, zoneUIN);
   if (rcc == RCC_SUCCESS)
      session->writeAuditLog(L"SYSCFG", true, auditObjectId, L"%ls", list.updated);
   session->sendResult(request.getId(), rcc);
}

void HandleUpdateCommunityList(ClientSession &session, const OVCPMessage &request)
{
   ReplaceZoneList(&session, request,
                   {UpdateCommunityList, L"Updated list of well-known SNMP community strings",
                    L"Access denied on updating list of well-known SNMP community strings"});
}

void HandleUpdateSharedSecretList(ClientSession &session, const OVCPMessage &request)
{
   ReplaceZoneList(&session, request,
                   {UpdateSharedSecretList, L"Updated list of well-known agent shared secrets",
                    L"Access denied on updating list of well-known agent shared secrets"});
}

void HandleUpdateWellKnownPortList(ClientSession &session, const OVCPMessage &request)
{
   wchar_t tag[16];
   request.getFieldAsString(VID_WELL_KNOWN_PORT_TAG, tag, 16);
   ReplaceZoneList(&session, request,
                   {[&tag](const OVCPMessage &r, int32_t zone) { return UpdateWellKnownPortList(r, tag, zone); },
                    L"Updated list of well-known ports", L"Access denied on updating list of well-known ports"});
}

void HandleUpdateUsmCredentials(ClientSession &session, const OVCPMessage &request)
{
   ReplaceZoneList(&session, request,
                   {UpdateUsmCredentialList, L"Updated list of well-known SNMPv3 USM credentials",
                    L"Access denied on updating list of well-known SNMPv3 USM credentials"});
}

void HandleUpdateSshCredentials(ClientSession &session, const OVCPMessage &request)
{
   ReplaceZoneList(&session, request,
                   {UpdateSshCredentialList, L"Updated list of well-known SSH credentials",
                    L"Access denied on updating list of well-known SSH credentials"});
}
