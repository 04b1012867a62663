// Objects that the embedding server makes from its own address and location
// values: each holds a copy, so the server's value may change or go at once.
#include "value-test-helpers.h"

// Creates script objects from native address, location and MAC values, then changes or destroys
// the source and reads the objects through attribute and their string form. All values come from
// the fixture's m_vm and are released to it before the test ends.
class NetClassesTest : public ::testing::Test
{
 protected:
   OVSL_VM m_vm;

   // The attribute's string form, or "(none)".
   std::string attribute(OVSL_Value *value, const char *name)
   {
      OVSL_Object *object = value->getValueAsObject();
      OVSL_Value *attribute = object->getClass()->getAttr(object, OVSL_Identifier(name));
      // The text is copied out first, since the attribute value is released right after.
      std::string text = (attribute != nullptr) ? attribute->getValueAsMBString() : "(none)";
      m_vm.releaseValue(attribute);
      return text;
   }
};

TEST_F(NetClassesTest, ObjectsHoldTheirOwnCopy)
{
   auto address = new InetAddress(InetAddress::parse("192.168.7.9"));
   address->setMaskBits(24);
   OVSL_Value *inet = OVSL_InetAddressClass::createObject(&m_vm, *address);
   // Changed before the delete so that an object still tied to the source would show 8 instead of
   // 24.
   address->setMaskBits(8);
   delete address;

   auto location = new GeoLocation(GL_GPS, 1.5, 2.5, 10, 1000);
   OVSL_Value *geo = OVSL_GeoLocationClass::createObject(&m_vm, *location);
   delete location;

   uint8_t bytes[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
   OVSL_Value *mac = OVSL_MacAddressClass::createObject(&m_vm, MacAddress(bytes, 6));
   bytes[0] = 0xFF;

   EXPECT_TRUE(inet->isObject(L"InetAddress"));
   EXPECT_STREQ(inet->getValueAsMBString(), "192.168.7.9");
   EXPECT_EQ(attribute(inet, "mask"), "24");
   EXPECT_EQ(attribute(inet, "subnet"), "192.168.7.0");
   EXPECT_TRUE(geo->isObject(L"GeoLocation"));
   EXPECT_EQ(attribute(geo, "timestamp"), "1000");
   EXPECT_EQ(attribute(geo, "type"), "2");
   EXPECT_TRUE(mac->isObject(L"MacAddress"));
   EXPECT_STREQ(mac->getValueAsMBString(), "00:1A:2B:3C:4D:5E");
   EXPECT_EQ(attribute(mac, "noSuchAttribute"), "(none)");

   m_vm.releaseValue(inet);
   m_vm.releaseValue(geo);
   m_vm.releaseValue(mac);
}

TEST_F(NetClassesTest, CopiesShareOneNativeValue)
{
   OVSL_Value *first = OVSL_InetAddressClass::createObject(&m_vm, InetAddress::parse("10.0.0.1"));
   // The second value must keep the address alive by itself once the first is released.
   OVSL_Value *second = m_vm.createValue(first);
   m_vm.releaseValue(first);
   EXPECT_EQ(attribute(second, "address"), "10.0.0.1");
   m_vm.releaseValue(second);
}
