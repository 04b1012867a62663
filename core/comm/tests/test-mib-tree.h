// A small MIB tree for the tests and the stub compiler: one object,
// 1.3.6.1.4.1.57005.1 ("testAddress"), an OCTET STRING with the given
// display hint.
#pragma once

#include <ovsnmp-codes.h>
#include <ovsnmp-mib.h>

#include <memory>

inline std::unique_ptr<SNMP_MIBObject> BuildTestMibTree(const wchar_t *displayHint)
{
   auto root = std::make_unique<SNMP_MIBObject>();
   SNMP_MIBObject *parent = root.get();
   for (uint32_t id : {1u, 3u, 6u, 1u, 4u, 1u, 57005u})
   {
      auto *child = new SNMP_MIBObject(id, nullptr);
      parent->addChild(child);
      parent = child;
   }
   parent->addChild(new SNMP_MIBObject(1, L"testAddress", MIB_TYPE_OCTETSTR, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, nullptr, nullptr,
                                       displayHint, nullptr, nullptr));
   return root;
}

inline uint32_t SaveTestMibTree(const wchar_t *path, const wchar_t *displayHint)
{
   return SnmpSaveMIBTree(path, BuildTestMibTree(displayHint).get(), 0);
}
