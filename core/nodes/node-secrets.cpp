// The node's secrets at rest: the shared secret, the SNMP community and
// USM passwords, the trap credentials and the SSH and VNC passwords.
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-credentials.h"
#include "node-persistence-internal.h"

bool NodePersistence::encryptSecret(const Node &node, const wchar_t *secret, String *stored)
{
   // Nothing to hide in an empty text, and an empty column reads as none.
   if (*secret == 0)
   {
      *stored = String();
      return true;
   }
   return EncryptStoredSecret(node.guid.toString().cstr(), secret, stored);
}

bool NodePersistence::encryptSecret(const Node &node, const char *secret, String *stored)
{
   return encryptSecret(node, String(secret).cstr(), stored);
}

String NodePersistence::decryptSecret(const Node &node, const wchar_t *stored)
{
   return DecryptStoredSecret(node.guid.toString().cstr(), stored);
}
