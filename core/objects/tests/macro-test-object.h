// A server object with the alias, comments, primary address and zone that
// text macros read, as a derived class would give them.
#pragma once

#include "netobj-test-object.h"

#include <ovinetaddr.h>

class MacroTestObject : public TestObject
{
 public:
   MacroTestObject(uint32_t objectId, const wchar_t *objectName, const wchar_t *alias, const wchar_t *comments,
                   const wchar_t *primaryAddress, int32_t zoneUIN = 0)
       : TestObject(objectId, objectName), address(InetAddress::parse(primaryAddress)), m_zoneUIN(zoneUIN)
   {
      m_alias = SharedString(alias);
      m_comments = SharedString(comments);
   }

   InetAddress getPrimaryIpAddress() const override { return address; }
   int32_t getZoneUIN() const override { return m_zoneUIN; }

   InetAddress address;

 private:
   int32_t m_zoneUIN;
};
