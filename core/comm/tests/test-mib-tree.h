// A small MIB tree for the tests and the stub compiler: one object,
// 1.3.6.1.4.1.57005.1 ("testAddress"), an OCTET STRING with the given
// display hint; or one OCTET STRING of another name and place.
#pragma once

#include <ovsnmp-codes.h>
#include <ovsnmp-mib.h>

#include <initializer_list>
#include <memory>

// A tree holding one OCTET STRING object: the parent's path, the object's
// number under it, its name and display hint.
inline std::unique_ptr<SNMP_MIBObject> BuildOneObjectMibTree(std::initializer_list<uint32_t> parentPath, uint32_t id, const wchar_t *name,
                                                             const wchar_t *displayHint)
{
   auto root = std::make_unique<SNMP_MIBObject>();
   SNMP_MIBObject *parent = root.get();
   for (uint32_t number : parentPath)
   {
      auto *child = new SNMP_MIBObject(number, nullptr);
      parent->addChild(child);
      parent = child;
   }
   parent->addChild(
       new SNMP_MIBObject(id, name, MIB_TYPE_OCTETSTR, MIB_STATUS_CURRENT, MIB_ACCESS_READONLY, nullptr, nullptr, displayHint, nullptr, nullptr));
   return root;
}

inline std::unique_ptr<SNMP_MIBObject> BuildTestMibTree(const wchar_t *displayHint)
{
   return BuildOneObjectMibTree({1, 3, 6, 1, 4, 1, 57005}, 1, L"testAddress", displayHint);
}

inline uint32_t SaveTestMibTree(const wchar_t *path, const wchar_t *displayHint)
{
   return SnmpSaveMIBTree(path, BuildTestMibTree(displayHint).get(), 0);
}
