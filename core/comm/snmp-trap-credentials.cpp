// Whether a trap carries the credentials its device is configured with.
#include "ovcore-comm-snmp-traps.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-datacoll-target.h"

#include <ovsnmp.h>

#include <cstring>

static TrapCredentialCheckResult CheckUsmTrap(const SNMP_PDU &pdu, const SNMP_SecurityContext &context)
{
   if (context.getSecurityModel() != SNMP_SECURITY_MODEL_USM)
      return TRAP_CREDENTIALS_VERSION_MISMATCH;
   const char *user = (pdu.getUserName() != nullptr) ? pdu.getUserName() : "";
   if (strcmp(user, context.getUserName()) != 0)
      return TRAP_CREDENTIALS_USER_NAME_MISMATCH;
   if ((context.getAuthMethod() != SNMP_AUTH_NONE && !pdu.isAuthenticated()) ||
       (context.getPrivMethod() != SNMP_ENCRYPT_NONE && !pdu.isEncrypted()))
      return TRAP_CREDENTIALS_SECURITY_LEVEL_MISMATCH;
   return TRAP_CREDENTIALS_ACCEPTED;
}

static TrapCredentialCheckResult CheckCommunityTrap(const SNMP_PDU &pdu, const SNMP_SecurityContext &context)
{
   if (context.getSecurityModel() == SNMP_SECURITY_MODEL_USM)
      return TRAP_CREDENTIALS_VERSION_MISMATCH;
   if (context.getCommunity()[0] == 0)
      return TRAP_CREDENTIALS_ACCEPTED;
   const char *community = (pdu.getCommunity() != nullptr) ? pdu.getCommunity() : "";
   return (strcmp(community, context.getCommunity()) == 0) ? TRAP_CREDENTIALS_ACCEPTED : TRAP_CREDENTIALS_COMMUNITY_MISMATCH;
}

TrapCredentialCheckResult CheckTrapCredentials(const SNMP_PDU &pdu, const SNMP_SecurityContext *context)
{
   if (context == nullptr)
      return TRAP_CREDENTIALS_ACCEPTED;
   return (pdu.getVersion() == SNMP_VERSION_3) ? CheckUsmTrap(pdu, *context) : CheckCommunityTrap(pdu, *context);
}

bool MatchAdditionalAgentCredentials(const SNMP_PDU &pdu, const DataCollectionTarget *node)
{
   if ((node == nullptr) || (pdu.getVersion() == SNMP_VERSION_3))
      return false;
   for (const std::unique_ptr<SNMP_SecurityContext> &context : node->getAdditionalSnmpSecurityContexts())
   {
      if ((context->getSecurityModel() != SNMP_SECURITY_MODEL_USM) && (context->getCommunity()[0] != 0) &&
          (CheckTrapCredentials(pdu, context.get()) == TRAP_CREDENTIALS_ACCEPTED))
         return true;
   }
   return false;
}

bool IsTrapCredentialCheckEnabled(const DataCollectionTarget *node)
{
   bool enabled = ConfigReadBoolean(L"SNMP.Traps.ValidateCredentials", true);
   return (node != nullptr) ? node->getCustomAttributeAsBoolean(L"SysConfig:SNMP.Traps.ValidateCredentials", enabled) : enabled;
}
