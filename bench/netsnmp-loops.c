#include "netsnmp-loops.h"
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <stdlib.h>
#include <string.h>

// The library reads no configuration, loads no MIB and writes no state: the
// loop measures requests only.
static void InitLibraryOnce(void)
{
   static int done = 0;
   if (done)
      return;
   done = 1;
   netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
   netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
   netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
   setenv("MIBS", "", 1);
   init_snmp("ovsnmp-bench");
}

static int SetV3Keys(netsnmp_session *s, const struct NetSnmpPeer *peer)
{
   s->version = SNMP_VERSION_3;
   s->securityName = (char *)peer->user;
   s->securityNameLen = strlen(peer->user);
   s->securityLevel = SNMP_SEC_LEVEL_AUTHPRIV;
   s->securityAuthProto = usmHMAC192SHA256AuthProtocol;
   s->securityAuthProtoLen = OID_LENGTH(usmHMAC192SHA256AuthProtocol);
   s->securityAuthKeyLen = USM_AUTH_KU_LEN;
   s->securityPrivProto = usmAESPrivProtocol;
   s->securityPrivProtoLen = OID_LENGTH(usmAESPrivProtocol);
   s->securityPrivKeyLen = USM_PRIV_KU_LEN;
   return generate_Ku(s->securityAuthProto, s->securityAuthProtoLen, (const u_char *)peer->authPassword, strlen(peer->authPassword),
                      s->securityAuthKey, &s->securityAuthKeyLen) == SNMPERR_SUCCESS &&
          generate_Ku(s->securityAuthProto, s->securityAuthProtoLen, (const u_char *)peer->privPassword, strlen(peer->privPassword),
                      s->securityPrivKey, &s->securityPrivKeyLen) == SNMPERR_SUCCESS;
}

void *NetSnmpOpen(const struct NetSnmpPeer *peer)
{
   InitLibraryOnce();
   netsnmp_session s;
   snmp_sess_init(&s);
   // snmp_sess_open keeps copies of the texts.
   s.peername = (char *)peer->address;
   if (peer->community != NULL)
   {
      s.version = SNMP_VERSION_2c;
      s.community = (u_char *)peer->community;
      s.community_len = strlen(peer->community);
   }
   else if (!SetV3Keys(&s, peer))
   {
      return NULL;
   }
   return snmp_sess_open(&s);
}

long NetSnmpGetLoop(void *session, const char *oidText, int count)
{
   oid name[MAX_OID_LEN];
   size_t nameLength = MAX_OID_LEN;
   if (!read_objid(oidText, name, &nameLength))
      return -1;
   long variables = 0;
   for (int i = 0; i < count; i++)
   {
      netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
      snmp_add_null_var(request, name, nameLength);
      netsnmp_pdu *response = NULL;
      int status = snmp_sess_synch_response(session, request, &response);
      if (status != STAT_SUCCESS || response == NULL || response->errstat != SNMP_ERR_NOERROR)
      {
         if (response != NULL)
            snmp_free_pdu(response);
         return -1;
      }
      for (netsnmp_variable_list *v = response->variables; v != NULL; v = v->next_variable)
         variables++;
      snmp_free_pdu(response);
   }
   return variables;
}

void NetSnmpClose(void *session)
{
   snmp_sess_close(session);
}
