// The node's answers to named object attributes, as macros, scripts and
// logs ask for them, and its agent certificate fingerprint.
#include "ovcore-nodes-node.h"

#include <ovtext.h>
#include <ovtypes.h>

#include <cwchar>
#include <string>

// The SSH password is left out on purpose: any script or macro author could
// read it through an attribute.
bool Node::getObjectAttribute(const wchar_t *name, wchar_t **value, bool *isAllocated) const
{
   if (DataCollectionTarget::getObjectAttribute(name, value, isAllocated))
      return true;
   LockGuard guard(m_mutex);
   if (wcscmp(name, L"ssh.login") == 0)
      *value = MemCopyStringW(m_remoteAccess.sshLogin.cstr());
   else if (wcscmp(name, L"ssh.port") == 0)
      *value = MemCopyStringW(std::to_wstring(m_remoteAccess.sshPort).c_str());
   else
      return false;
   *isAllocated = true;
   return true;
}

String Node::getAgentCertificateFingerprint() const
{
   LockGuard guard(m_mutex);
   if (!m_agent.certificateFingerprintValid)
      return String();
   wchar_t text[sizeof(m_agent.certificateFingerprint) * 2 + 1];
   return String(BinToStrW(m_agent.certificateFingerprint, sizeof(m_agent.certificateFingerprint), text));
}
