// Lists of IP addresses with their masks, as interfaces and nodes hold them.
#include "ovinetaddr.h"
#include <jansson.h>

const InetAddress &InetAddressList::get(int index) const
{
   const InetAddress *a = m_list.get(index);
   return (a != nullptr) ? *a : InetAddress::INVALID;
}

void InetAddressList::add(const InetAddress &address)
{
   // A duplicate keeps the mask it was first added with; replace is the way to change it.
   if (indexOf(address) == -1)
      m_list.add(address);
}

void InetAddressList::add(const InetAddressList &addresses)
{
   for (const InetAddress &a : addresses.m_list)
      add(a);
}

void InetAddressList::replace(const InetAddress &address)
{
   InetAddress *a = m_list.get(indexOf(address));
   if (a != nullptr)
      a->setMaskBits(address.getMaskBits());
}

void InetAddressList::remove(const InetAddress &address)
{
   m_list.remove(indexOf(address));
}

int InetAddressList::indexOf(const InetAddress &address) const
{
   for (int i = 0; i < m_list.size(); i++)
      if (m_list.get(i)->equals(address))
         return i;
   return -1;
}

const InetAddress &InetAddressList::findSameSubnetAddress(const InetAddress &address) const
{
   // The mask of the listed address decides, not that of the argument.
   for (const InetAddress &a : m_list)
      if (a.sameSubnet(address))
         return a;
   return InetAddress::INVALID;
}

const InetAddress &InetAddressList::getFirstUnicastAddress() const
{
   for (const InetAddress &a : m_list)
      if (a.isValidUnicast())
         return a;
   return InetAddress::INVALID;
}

bool InetAddressList::isLoopbackOnly() const
{
   // Without this an empty list would pass the loop and count as loopback only.
   if (m_list.isEmpty())
      return false;
   for (const InetAddress &a : m_list)
      if (!a.isLoopback())
         return false;
   return true;
}

json_t *InetAddressList::toJson() const
{
   json_t *array = json_array();
   for (const InetAddress &a : m_list)
      json_array_append_new(array, a.toJson());
   return array;
}
