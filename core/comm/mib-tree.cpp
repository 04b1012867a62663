// The server's MIB tree, loaded from the compiled MIB file of the data
// folder and used for display hints. Readers share the lock; a reload
// builds the new tree outside it, swaps the root under the writer lock (a
// waiting writer goes before new readers) and deletes the old tree after
// releasing it, so no reader waits for a load or sees half a tree.
#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-config.h>
#include <ovlog.h>
#include <ovmutex.h>

#define DEBUG_TAG L"snmp.mib"

static SNMP_MIBObject *s_mibRoot = nullptr;
static WritePreferringRWLock s_mibTreeLock;

std::wstring GetCompiledMIBFilePath()
{
   return std::wstring(g_orvanedDataDir) + L"/orvane.cmib";
}

bool LoadMIBTree()
{
   std::wstring file = GetCompiledMIBFilePath();
   const wchar_t *path = file.c_str();
   SNMP_MIBObject *root = nullptr;
   uint32_t rc = SnmpLoadMIBTree(path, &root);
   if (rc == SNMP_ERR_FILE_IO)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"MIB file %ls not found - display hints will not be available", path);
      // A new installation has no file: the administrator learns here how
      // to make one, not from the code.
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG,
                      L"To make it, put MIB modules into a \"mibs\" folder there, run %ls and enter \"reload mib\" at the console",
                      GetMibCompilerCommandLine().cstr());
      return true;
   }
   if (rc != SNMP_ERR_SUCCESS)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to load MIB tree from %ls: %ls", path, SnmpGetErrorText(rc));
      return false;
   }
   s_mibTreeLock.writeLock();
   SNMP_MIBObject *oldRoot = s_mibRoot;
   s_mibRoot = root;
   s_mibTreeLock.unlock();
   delete oldRoot;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"MIB tree loaded from %ls", path);
   return true;
}

void ReloadMIBTree()
{
   ovlog_debug_tag(DEBUG_TAG, 2, L"Reloading MIB tree");
   LoadMIBTree();
}

SNMP_MIBObject *AcquireMIBTreeReadLock()
{
   s_mibTreeLock.readLock();
   SNMP_MIBObject *root = s_mibRoot;
   if (root == nullptr)
      s_mibTreeLock.unlock();
   return root;
}

void ReleaseMIBTreeReadLock()
{
   s_mibTreeLock.unlock();
}

wchar_t *FormatSNMPValue(const SNMP_Variable *variable, wchar_t *buffer, size_t size)
{
   if (variable == nullptr || buffer == nullptr || size == 0)
      return nullptr;
   SNMP_MIBObject *root = AcquireMIBTreeReadLock();
   if (root != nullptr)
   {
      SNMP_MIBObject *object = SnmpFindMIBObjectByOID(root, variable->getName());
      const wchar_t *hint = (object != nullptr) ? object->getDisplayHint() : nullptr;
      wchar_t *text = (hint != nullptr) ? variable->getValueWithDisplayHint(hint, buffer, size) : nullptr;
      ReleaseMIBTreeReadLock();
      if (text != nullptr)
         return text;
   }
   bool convertedToHex;
   return variable->getValueAsPrintableString(buffer, size, &convertedToHex, true, nullptr);
}
