// The interface names poll: object names, ifName, ifDescr and ifAlias of
// the node's interfaces brought back in line with the device, for the
// client that asked, without a full configuration poll. The object alias
// follows the device only while nobody gave it a text of its own.
#include "interface-display-name.h"
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-nodes-node.h"
#include "node-topology-internal.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Runs a short poll that refreshes names only. updateInterfaceNames holds the poller lock for the
// whole run, routes messages to the requesting client, reads the interface list and hands it to
// checkInterfaceNamesAgainst, which compares each entry with the object of the same ifIndex and
// writes only what differs. No interface is created or deleted here. Each way out must release the
// lock, and must first clear the requestor if it was set.
#define DEBUG_TAG L"poll.conf"

void Node::updateInterfaceNames(ClientSession *requester, uint32_t requestId)
{
   pollerLock();
   // Checked once the lock is held, because the node may be deleted or shutdown may begin while
   // waiting for it. No requestor is set yet, so only the lock is released.
   if (isDeleted() || IsServerFlagSet(AF_SHUTDOWN))
   {
      pollerUnlock();
      return;
   }
   setPollRequestor(requester, requestId);
   if (getStatus() == STATUS_UNMANAGED)
   {
      sendPollerMsg(L"\x7Fw"
                    L"Node %ls is unmanaged, interface names poll aborted\r\n",
                    name);
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node %ls [%u] is unmanaged, interface names poll aborted", name, id);
      // Cleared while the lock is still held, so that the next poll to take it does not find this
      // client as its requestor.
      setPollRequestor(nullptr, 0);
      pollerUnlock();
      return;
   }
   sendPollerMsg(L"Starting interface names poll of node %ls\r\n", name);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Starting interface names poll of node %ls (ID: %d)", name, id);
   std::unique_ptr<InterfaceList> interfaces(getInterfaceList());
   // A null list is reported and the poll still finishes normally. The letter e in that message
   // sits in a literal of its own because it is a hex digit and would be read as part of the \x7F
   // escape.
   if (interfaces != nullptr)
      NodeTopologySteps::checkInterfaceNamesAgainst(*this, *interfaces);
   else
      sendPollerMsg(L"\x7F"
                    L"e   Unable to get interface list from node\r\n");
   sendPollerMsg(L"Finished interface names poll of node %ls\r\n", name);
   setPollRequestor(nullptr, 0);
   pollerUnlock();
   ovlog_debug_tag(DEBUG_TAG, 4, L"Finished interface names poll of node %ls (ID: %d)", name, id);
}

void NodeTopologySteps::checkInterfaceNamesAgainst(Node &node, const InterfaceList &interfaces)
{
   // Read once, so one alias setting applies to the whole pass.
   int useAliases = ConfigReadInt(L"Objects.Interfaces.UseAliases", 0);
   for (int i = 0; i < interfaces.size(); i++)
   {
      const InterfaceInfo &info = *interfaces.get(i);
      // Entries are paired by ifIndex alone; one without an object on this node is skipped.
      std::shared_ptr<Interface> iface = node.findInterfaceByIndex(info.index);
      if (iface == nullptr)
         continue;
      node.sendPollerMsg(L"   Checking interface %u (%ls)\r\n", info.index, iface->getName());

      wchar_t objectName[Node::NAME_SIZE];
      // The expanded form is compared, as that is what setName stores; comparing the unexpanded
      // text could report a change on each poll.
      iface->expandName(InterfaceDisplayName(info, useAliases).cstr(), objectName);
      if (wcscmp(objectName, iface->getName()) != 0)
      {
         iface->setName(objectName);
         node.sendPollerMsg(L"\x7Fw   Object name of interface %u changed to %ls\r\n", info.index, objectName);
      }
      if (wcscmp(info.name, iface->getIfName().cstr()) != 0)
      {
         iface->setIfName(info.name);
         node.sendPollerMsg(L"\x7Fw   Name of interface %u changed to %ls\r\n", info.index, info.name);
      }
      if (wcscmp(info.description, iface->getDescription().cstr()) != 0)
      {
         iface->setDescription(info.description);
         node.sendPollerMsg(L"\x7Fw   Description of interface %u changed to %ls\r\n", info.index, info.description);
      }
      // The old alias is kept because it tells whether the object alias was merely following the
      // device. With "uplink" stored and a device now saying "core", an object alias of "uplink"
      // or empty becomes "core", while "Room 5" stays and only the SNMP alias changes.
      String storedAlias = iface->getIfAlias();
      if (wcscmp(info.alias, storedAlias.cstr()) != 0)
      {
         SharedString objectAlias = iface->getAlias();
         if (objectAlias.isEmpty() || (wcscmp(objectAlias.cstr(), storedAlias.cstr()) == 0))
         {
            iface->setAlias(info.alias);
            node.sendPollerMsg(L"\x7Fw   Alias of interface %u changed to %ls\r\n", info.index, info.alias);
         }
         iface->setIfAlias(info.alias);
         node.sendPollerMsg(L"\x7Fw   SNMP alias of interface %u changed to %ls\r\n", info.index, info.alias);
      }
   }
}
