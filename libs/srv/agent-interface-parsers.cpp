// The agent's interfaces, from its table or from its older list.
#include "agent-network-text.h"
#include "ovsrv-agent-network.h"
#include "ovsrvndd.h"

#include <ovstrlist.h>
#include <ovtable.h>
#include <ovtext.h>

#include <cwchar>

#define INTERFACE_TEXT_SIZE 256

// A bare address in an interface's list is a host on a subnet of the
// family's usual size.
static InetAddress ParseInterfaceAddress(const wchar_t *text)
{
   return ParsePrefixedAddress(text, 24, 64);
}

static void CopyInterfaceText(wchar_t *target, const wchar_t *text)
{
   wcsncpy(target, (text != nullptr) ? text : L"", INTERFACE_TEXT_SIZE - 1);
   target[INTERFACE_TEXT_SIZE - 1] = 0;
}

static void SetMacAddress(InterfaceInfo *iface, const wchar_t *hex)
{
   StrToBinW(((hex != nullptr) && (*hex != 0)) ? hex : L"000000000000", iface->macAddr, sizeof(iface->macAddr));
}

static void AddAddresses(InterfaceInfo *iface, const wchar_t *text)
{
   StringList addresses = String(text).split(L",");
   for (int i = 0; i < addresses.size(); i++)
   {
      InetAddress address = ParseInterfaceAddress(addresses.get(i));
      if (address.isValid())
         iface->ipAddrList.add(address);
   }
}

InterfaceList *ParseAgentInterfaceTable(const Table &table)
{
   int indexColumn = table.getColumnIndex(L"INDEX");
   int nameColumn = table.getColumnIndex(L"NAME");
   int aliasColumn = table.getColumnIndex(L"ALIAS");
   int typeColumn = table.getColumnIndex(L"TYPE");
   int mtuColumn = table.getColumnIndex(L"MTU");
   int macColumn = table.getColumnIndex(L"MAC_ADDRESS");
   int addressesColumn = table.getColumnIndex(L"IP_ADDRESSES");
   int speedColumn = table.getColumnIndex(L"SPEED");
   int maxSpeedColumn = table.getColumnIndex(L"MAX_SPEED");
   if ((indexColumn == -1) || (nameColumn == -1) || (macColumn == -1) || (addressesColumn == -1))
      return nullptr;

   auto list = new InterfaceList(table.getNumRows());
   for (int row = 0; row < table.getNumRows(); row++)
   {
      uint32_t index = table.getAsUInt(row, indexColumn);
      if (index == 0)
         continue;
      auto iface = new InterfaceInfo(index);
      CopyInterfaceText(iface->name, table.getAsString(row, nameColumn));
      CopyInterfaceText(iface->alias, table.getAsString(row, aliasColumn));
      iface->type = table.getAsUInt(row, typeColumn);
      if (iface->type == 0)
         iface->type = 1;
      iface->mtu = table.getAsUInt(row, mtuColumn);
      if (speedColumn != -1)
         iface->speed = table.getAsUInt64(row, speedColumn);
      if (maxSpeedColumn != -1)
         iface->maxSpeed = table.getAsUInt64(row, maxSpeedColumn);
      SetMacAddress(iface, table.getAsString(row, macColumn));
      AddAddresses(iface, table.getAsString(row, addressesColumn, L""));
      list->add(iface);
   }
   return list;
}

// The text before the next space, the rest after it; the whole text and an
// empty rest when there is no space.
static String NextToken(String *rest)
{
   ssize_t space = rest->find(L' ');
   if (space == String::npos)
   {
      String token = *rest;
      *rest = String();
      return token;
   }
   String token = rest->left(space);
   *rest = rest->substring(space + 1);
   return token;
}

// "type" or "type(mtu)".
static void SetTypeAndMtu(InterfaceInfo *iface, const String &token)
{
   wchar_t *end;
   iface->type = static_cast<uint32_t>(wcstoul(token.cstr(), &end, 10));
   if (*end == L'(')
      iface->mtu = static_cast<uint32_t>(wcstoul(end + 1, nullptr, 10));
}

static void ParseInterfaceLine(InterfaceList *list, const String &line)
{
   String rest = line;
   uint32_t index = 0;
   if (line.find(L' ') != String::npos)
      index = static_cast<uint32_t>(wcstoul(NextToken(&rest).cstr(), nullptr, 10));

   InterfaceInfo *iface = list->findByIfIndex(index);
   bool isNew = (iface == nullptr);
   if (isNew)
      iface = new InterfaceInfo(index);

   if (rest.find(L' ') != String::npos)
   {
      InetAddress address = ParseInterfaceAddress(NextToken(&rest));
      if (address.isValid() && !((address.getFamily() == AF_INET) && (address.getAddressV4() == 0)))
         iface->ipAddrList.add(address);
   }
   if (!isNew)
      return;

   SetTypeAndMtu(iface, NextToken(&rest));
   SetMacAddress(iface, NextToken(&rest));
   CopyInterfaceText(iface->name, rest);
   CopyInterfaceText(iface->description, rest);
   list->add(iface);
}

InterfaceList *ParseAgentInterfaceList(const StringList &lines)
{
   auto list = new InterfaceList(lines.size());
   for (int i = 0; i < lines.size(); i++)
      ParseInterfaceLine(list, lines.get(i));
   return list;
}
