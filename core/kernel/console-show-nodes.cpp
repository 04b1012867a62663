// SHOW views of one node's cached network data: ARP cache, components,
// forwarding database, LLDP, OSPF, routing table, topology and VLANs.
//
// Nodes keep no polled network data in this build (nothing polls them yet),
// so every node found reads as one that was never polled for it.
#include "console-show.h"

#include "ovcore-objects-lookup.h"

#include <ovtext.h>

// The node named by the first argument, or null after the error was printed.
// colour wraps each error text (VLANS prints its errors in red).
static std::shared_ptr<NetObj> FindConsoleNode(const wchar_t *arguments, ServerConsole *console, const wchar_t *colour = L"",
                                               const wchar_t *colourEnd = L"")
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   uint32_t id = ParseConsoleObjectId(word);
   if (id == 0)
   {
      console->printf(L"%lsERROR: Invalid or missing node ID%ls\n\n", colour, colourEnd);
      return nullptr;
   }
   std::shared_ptr<NetObj> object = FindObjectById(id);
   if (object == nullptr)
   {
      console->printf(L"%lsERROR: Object with ID %d does not exist%ls\n\n", colour, static_cast<int>(id), colourEnd);
      return nullptr;
   }
   if (object->getObjectClass() != OBJECT_NODE)
   {
      console->printf(L"%lsERROR: Object is not a node%ls\n\n", colour, colourEnd);
      return nullptr;
   }
   return object;
}

void ShowArpCache(const wchar_t *arguments, ServerConsole *console)
{
   if (FindConsoleNode(arguments, console) != nullptr)
      console->write(L"ERROR: Node does not have forwarding database information\n\n");
}

void ShowComponents(const wchar_t *arguments, ServerConsole *console)
{
   if (FindConsoleNode(arguments, console) != nullptr)
      console->write(L"ERROR: Node does not have physical component information\n\n");
}

void ShowForwardingDatabase(const wchar_t *arguments, ServerConsole *console)
{
   if (FindConsoleNode(arguments, console) != nullptr)
      console->write(L"ERROR: Node does not have forwarding database information\n\n");
}

// A node without LLDP information has no local port table to print.
void ShowLldp(const wchar_t *arguments, ServerConsole *console)
{
   FindConsoleNode(arguments, console);
}

void ShowOspf(const wchar_t *arguments, ServerConsole *console)
{
   if (FindConsoleNode(arguments, console) != nullptr)
      console->write(L"OSPF is not detected on this node\n");
}

void ShowRoutingTable(const wchar_t *arguments, ServerConsole *console)
{
   std::shared_ptr<NetObj> node = FindConsoleNode(arguments, console);
   if (node == nullptr)
      return;
   console->printf(L"Routing table for node %ls:\n\n", node->getName());
   console->write(L"Node doesn't have cached routing table\n\n");
}

// Topology looks among nodes only, so another object reads as a missing node.
void ShowTopology(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   uint32_t id = ParseConsoleObjectId(word);
   if (id == 0)
   {
      console->write(L"ERROR: Invalid or missing node ID\n\n");
      return;
   }
   if (FindObjectById(id, OBJECT_NODE) == nullptr)
   {
      console->printf(L"ERROR: Node with ID %d does not exist\n\n", static_cast<int>(id));
      return;
   }
   console->write(L"ERROR: call to BuildLinkLayerNeighborList failed\n\n");
}

void ShowVlans(const wchar_t *arguments, ServerConsole *console)
{
   if (FindConsoleNode(arguments, console, L"\x1b[31m", L"\x1b[0m") != nullptr)
      console->write(L"\x1b[31mNode doesn't have VLAN information\x1b[0m\n\n");
}
