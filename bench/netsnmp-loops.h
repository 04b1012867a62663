// net-snmp's own C library as a yardstick for snmp-bench: a session to the
// bench agent and a loop of synchronous GETs on it, the way a C program
// polls with that library. Kept apart from the benchmark because net-snmp's
// headers define names that ours define too.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// community set: v2c; otherwise v3 with SHA-256 authentication and AES-128
// privacy for the user.
struct NetSnmpPeer
{
   const char *address; // "127.0.0.1:port"
   const char *community;
   const char *user;
   const char *authPassword;
   const char *privPassword;
};

// An open session, or null when net-snmp refuses the settings.
void *NetSnmpOpen(const struct NetSnmpPeer *peer);
// count GETs of the dotted OID one after the other; the number of variables
// answered, -1 when a request fails.
long NetSnmpGetLoop(void *session, const char *oid, int count);
void NetSnmpClose(void *session);

#ifdef __cplusplus
}
#endif
