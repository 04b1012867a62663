// Trusted objects: without the check every object is trusted, with it only the listed ones.
#include "netobj-test-object.h"

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
// Asks one object about ids that need not exist, with the server-wide check off and then on;
// TearDown clears the flag so that it cannot reach other tests.
class TrustedObjects : public ::testing::Test
{
 protected:
   void TearDown() override { ClearServerFlag(AF_CHECK_TRUSTED_OBJECTS); }

   std::shared_ptr<TestObject> object = std::make_shared<TestObject>(1, L"object");
};

TEST_F(TrustedObjects, WithoutTheCheckEveryObjectIsTrusted)
{
   EXPECT_TRUE(object->isTrustedObject(42));
   // An empty list changes nothing while the check is off.
   object->setTrustedObjects(IntegerArray<uint32_t>());
   EXPECT_TRUE(object->isTrustedObject(42));
}

TEST_F(TrustedObjects, WithTheCheckOnlyListedObjectsAreTrusted)
{
   SetServerFlag(AF_CHECK_TRUSTED_OBJECTS);
   // No list has been set yet, which counts as trusting nobody.
   EXPECT_FALSE(object->isTrustedObject(42));

   IntegerArray<uint32_t> ids;
   ids.add(42);
   ids.add(43);
   object->setTrustedObjects(ids);
   EXPECT_TRUE(object->isTrustedObject(42));
   EXPECT_FALSE(object->isTrustedObject(44));
   EXPECT_EQ(object->getModified(), CHANGE_PROPERTIES);

   // Replaces the earlier list instead of adding to it, so 42 loses its trust.
   object->setTrustedObjects(IntegerArray<uint32_t>());
   EXPECT_FALSE(object->isTrustedObject(42));
}
} // namespace
