// The node's own steps of keeping its interface objects and subnet
// bindings in line with what the device reports: the interface list from
// the driver, the fake interface and the subnets of each address. Only the
// node's .cpp files include it.
#pragma once

#include "ovcore-nodes-node.h"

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
};
