// The node's own steps of keeping its interface objects and subnet
// bindings in line with what the device reports: the interface list from
// the driver, the fake interface and the subnets of each address. Only the
// node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

class Subnet;
struct CreationHookOutcome;
struct InterfaceSubnets;

struct NodeInterfaceSync
{
   static void fillMaskFromSubnet(Node &node, InetAddress *address, const Interface &iface);
   static bool updateInterfaceAddresses(Node &node, Interface *iface, const InterfaceInfo &info);
   static bool updateInterfaceFromInfo(Node &node, Interface *iface, const InterfaceInfo &info, const String &displayName);
   static void linkSubInterfaces(Node &node, const InterfaceList &interfaces);
   static bool applyInterfaceList(Node &node, InterfaceList *interfaces);
   static void createFakeInterface(Node &node);
   static void refreshFakeInterface(Node &node, Interface *iface);
   static bool deleteReportedInterfaces(Node &node);
   static bool handleMissingInterfaceList(Node &node, bool emptyList);
   static void moveFakeInterfaces(Node &node, const InetAddress &address);
   static void linkToSubnet(Node &node, const std::shared_ptr<Subnet> &subnet);
   static bool checkFoundSubnet(Node &node, const std::shared_ptr<Subnet> &subnet, const Interface &iface, const InetAddress &address);
   static std::shared_ptr<Subnet> createMissingSubnet(Node &node, const Interface &iface, InetAddress &address);
   static void checkAddressBinding(Node &node, InetAddress &address, const std::shared_ptr<Cluster> &cluster);
   static void bindPrimaryAddressToSubnet(Node &node, const std::vector<InetAddress> &addresses);
   static void unlinkIncorrectSubnets(Node &node, const std::vector<InetAddress> &addresses, const std::shared_ptr<Cluster> &cluster);
   static std::shared_ptr<Interface> findInterface(const Node &node, const std::function<bool(const Interface &)> &match);
   static bool isIfXTableUsed(const Node &node);
   static InterfaceList *getInterfaceListFromDriver(Node &node);
   static void removeNotPresentInterfaces(Node &node, InterfaceList *interfaces, SNMP_Transport *transport);
   static void bindAddressToSubnet(Node &node, InterfaceInfo *info, InetAddress address, InterfaceSubnets *subnets);
   // Offers a new object to a creation hook, with the node as the
   // script's object and the candidate (when not null) as its parameter.
   static CreationHookOutcome runCreationHook(Node &node, const wchar_t *scriptName, NetObj *candidate);
   // The interface object alone, named as "Objects.Interfaces.UseAliases"
   // asks; none when the hook rejects it or fails (a manually created one
   // is not offered to the hook).
   static std::shared_ptr<Interface> createInterfaceObject(Node &node, const InterfaceInfo &info, bool manuallyCreated, bool fakeInterface,
                                                           bool syntheticMask);
   // The subnet of the address's network in the node's zone, made unless it
   // exists (a synthetic mask is first narrowed to a network no subnet has),
   // with the node linked below it; none for an invalid or reserved
   // network, one excluded from topology, or one "Hook::CreateSubnet"
   // rejects.
   static std::shared_ptr<Subnet> createSubnet(Node &node, InetAddress &address, bool syntheticMask);
   // Of the interfaces sharing an ifIndex the first in child order stays;
   // manually created ones never go. True when any was deleted.
   static bool deleteDuplicateInterfaces(Node &node, uint32_t requestId);
   static void executeInterfaceUpdateHook(Node &node, Interface *iface);
   // The child interfaces, and the last of them in *last.
   static int getInterfaceCount(Node &node, Interface **last);
};
