// What a node tells asset linkage and autofill: its serial number, vendor, product name and
// primary MAC address, and the serial numbers and identification of its components.
#include "ovcore-business-asset-identification.h"
#include "ovcore-nodes-node.h"

namespace
{
const Node &AsNode(const NetObj &object)
{
   return static_cast<const Node &>(object);
}

const NodeAssetIdentification NODE_IDENTIFICATION = {
    [](const NetObj &node) { return AsNode(node).getSerialNumber(); },
    [](const NetObj &node) { return AsNode(node).getVendor(); },
    [](const NetObj &node) { return AsNode(node).getProductName(); },
    [](const NetObj &node) { return AsNode(node).getPrimaryMacAddress(); },
    [](const NetObj &node) { return AsNode(node).getComponentSerialNumbers(); },
    [](const NetObj &node, const wchar_t *serial, String *vendor, String *model)
    { return AsNode(node).getComponentIdentification(serial, vendor, model); },
};
} // namespace

static const bool s_nodeAssetIdentificationRegistered = (SetNodeAssetIdentification(NODE_IDENTIFICATION), true);
