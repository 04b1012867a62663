// The identification values assets read from the objects they describe, from the classes that
// know them; a node's come from what the nodes registered.
#include "ovcore-business-asset-identification.h"
#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-sensor.h"

// Starts with every reader null, so each use below tests its reader first.
static NodeAssetIdentification s_node{};

// Replaces the whole set: a reader left null in the argument is unregistered, even if an earlier
// call had supplied it.
void SetNodeAssetIdentification(const NodeAssetIdentification &identification)
{
   s_node = identification;
}

static bool IsNode(const NetObj &object)
{
   return object.getObjectClass() == OBJECT_NODE;
}

String GetObjectSerialNumber(const NetObj &object)
{
   // A node's answer is final here. Without a registered reader the result is empty, and the other
   // classes are not tried.
   if (IsNode(object))
      return (s_node.serialNumber != nullptr) ? s_node.serialNumber(object) : String();
   if (auto accessPoint = dynamic_cast<const AccessPoint *>(&object))
      return String(accessPoint->getSerialNumber().cstr());
   if (auto sensor = dynamic_cast<const Sensor *>(&object))
      return sensor->getSerialNumber();
   return String();
}

String GetObjectMacAddressText(const NetObj &object)
{
   // Keeps its default value for a class that is not handled below; the validity test at the end
   // decides between text and an empty result.
   MacAddress address;
   if (IsNode(object))
      address = (s_node.primaryMacAddress != nullptr) ? s_node.primaryMacAddress(object) : MacAddress();
   else if (auto accessPoint = dynamic_cast<const AccessPoint *>(&object))
      address = accessPoint->getMacAddress();
   else if (auto sensor = dynamic_cast<const Sensor *>(&object))
      address = sensor->getMacAddress();
   return address.isValid() ? address.toString(MacAddressNotation::COLON_SEPARATED) : String();
}

// Null means "not known" and an empty set means "no components". UpdateComponentAssetLinkage
// relies on the difference to avoid unlinking assets when there is no inventory.
std::unique_ptr<StringSet> GetNodeComponentSerialNumbers(const NetObj &node)
{
   if (!IsNode(node) || (s_node.componentSerialNumbers == nullptr))
      return nullptr;
   return std::unique_ptr<StringSet>(s_node.componentSerialNumbers(node));
}

bool GetNodeComponentIdentification(const NetObj &node, const wchar_t *serial, String *vendor, String *model)
{
   // The tests stop at the first one that fails, so for a non-node or a missing reader both output
   // texts keep what the caller put there.
   return IsNode(node) && (s_node.componentIdentification != nullptr) && s_node.componentIdentification(node, serial, vendor, model);
}

// True means that the object's class can supply a vendor, not that the text has content. On false
// the output is untouched.
bool GetObjectVendor(const NetObj &object, String *vendor)
{
   if (IsNode(object))
   {
      if (s_node.vendor == nullptr)
         return false;
      *vendor = s_node.vendor(object);
      return true;
   }
   if (auto accessPoint = dynamic_cast<const AccessPoint *>(&object))
      *vendor = accessPoint->getVendor().cstr();
   else if (auto mobile = dynamic_cast<const MobileDevice *>(&object))
      *vendor = mobile->getVendor().cstr();
   else if (auto sensor = dynamic_cast<const Sensor *>(&object))
      *vendor = sensor->getVendor();
   else
      return false;
   return true;
}

// Works like GetObjectVendor, except that a sensor gives no model, so a model attribute is not
// filled from one.
bool GetObjectModel(const NetObj &object, String *model)
{
   if (IsNode(object))
   {
      if (s_node.productName == nullptr)
         return false;
      *model = s_node.productName(object);
      return true;
   }
   if (auto accessPoint = dynamic_cast<const AccessPoint *>(&object))
      *model = accessPoint->getModel().cstr();
   else if (auto mobile = dynamic_cast<const MobileDevice *>(&object))
      *model = mobile->getModel().cstr();
   else
      return false;
   return true;
}
