// The node's secrets at rest: the shared secret, the SNMP community and
// USM passwords, the trap credentials and the SSH and VNC passwords.
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-credentials.h"

bool Node::encryptSecret(const wchar_t *secret, String *stored) const
{
   // Nothing to hide in an empty text, and an empty column reads as none.
   if (*secret == 0)
   {
      *stored = String();
      return true;
   }
   return EncryptStoredSecret(guid.toString().cstr(), secret, stored);
}

bool Node::encryptSecret(const char *secret, String *stored) const
{
   return encryptSecret(String(secret).cstr(), stored);
}

String Node::decryptSecret(const wchar_t *stored) const
{
   return DecryptStoredSecret(guid.toString().cstr(), stored);
}
