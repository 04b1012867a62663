// What assets read of the objects they describe: serial numbers and MAC
// addresses for linkage, vendor and model for autofill, and a node's
// hardware components. Nodes live in a layer above assets, so the nodes
// supply their part at start-up (SetNodeAssetIdentification); until then
// a node tells nothing.
//
// Thread-safety: any thread; each value is read under its object's lock.
#pragma once

#include <ovmacaddr.h>
#include <ovstring.h>
#include <ovstrset.h>

#include <memory>

class NetObj;

struct NodeAssetIdentification
{
   String (*serialNumber)(const NetObj &node);
   String (*vendor)(const NetObj &node);
   String (*productName)(const NetObj &node);
   MacAddress (*primaryMacAddress)(const NetObj &node);
   // Null when the node knows no components.
   StringSet *(*componentSerialNumbers)(const NetObj &node);
   bool (*componentIdentification)(const NetObj &node, const wchar_t *serial, String *vendor, String *model);
};
void SetNodeAssetIdentification(const NodeAssetIdentification &identification);

// Empty for a class without one: nodes, access points and sensors have it.
String GetObjectSerialNumber(const NetObj &object);
// Colon-separated; empty when the object has no address or an all-zero one.
String GetObjectMacAddressText(const NetObj &object);
// The serial numbers of a node's components, without its own; null for a
// node without component inventory and for any other object.
std::unique_ptr<StringSet> GetNodeComponentSerialNumbers(const NetObj &node);
// Whether the node lists a component of that serial, with its vendor and
// model (either output may be null).
bool GetNodeComponentIdentification(const NetObj &node, const wchar_t *serial, String *vendor, String *model);
// The vendor and model texts an object class knows; false when it knows
// none (an empty text still counts).
bool GetObjectVendor(const NetObj &object, String *vendor);
bool GetObjectModel(const NetObj &object, String *model);
