// Custom attributes from a client message: own attributes replaced while system and inherited
// ones stay, a malformed structured value refusing the whole message, and an overlong count.
#include "test-object.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

namespace
{
// Builds client messages from short attribute lists and applies them to the middle of a
// three-level tree. Each Sent entry becomes one group of fields in AttributeMessage, and the
// fixture prepares the attributes that the message will replace or leave. The tests then compare
// the return code with the records on the middle and the leaf, because a replacement also has to
// reach the objects below. A separate test without the tree overwrites the count field after the
// message is built.
struct Sent
{
   const wchar_t *name;
   const wchar_t *value; // null: the element has no value field
   uint32_t flags;
};

// Each attribute takes three consecutive field ids: name, value, flags. The second attribute
// therefore has its name at base + 3, its value at base + 4 and its flags at base + 5.
OVCPMessage AttributeMessage(std::initializer_list<Sent> attributes)
{
   OVCPMessage msg;
   msg.setField(VID_NUM_CUSTOM_ATTRIBUTES, static_cast<uint32_t>(attributes.size()));
   uint32_t fieldId = VID_CUSTOM_ATTRIBUTES_BASE;
   for (const Sent &a : attributes)
   {
      msg.setField(fieldId, a.name);
      // A null value leaves its id unused while the step stays three, so the attributes after it
      // keep their places.
      if (a.value != nullptr)
         msg.setField(fieldId + 1, a.value);
      msg.setField(fieldId + 2, a.flags);
      fieldId += 3;
   }
   return msg;
}

// The middle object of root -> middle -> leaf holds one attribute of every
// kind before a client replaces its set.
class AttributesFromMessage : public testing::Test
{
 protected:
   std::shared_ptr<TestObject> root = TestObject::create(10);
   std::shared_ptr<TestObject> middle = TestObject::create(30);
   std::shared_ptr<TestObject> leaf = TestObject::create(40);

   void SetUp() override
   {
      Link(root, middle);
      Link(middle, leaf);
      root->setCustomAttribute(L"inherited", L"root", 0, StateChange::SET);
      root->setCustomAttribute(L"redefined", L"root", 0, StateChange::SET);
      // IGNORE leaves the inheritable state as it is, so this redefinition, made over an inherited
      // value, is still handed to the leaf.
      middle->setCustomAttribute(L"redefined", L"middle", 0, StateChange::IGNORE);
      middle->setCustomAttribute(L"local", L"x", 0, StateChange::CLEAR);
      middle->setCustomAttribute(L"shared", L"m", 0, StateChange::SET);
      middle->setCustomAttribute(L"$system", L"s", 0, StateChange::IGNORE);
      middle->setCustomAttribute(L"$$hidden", L"h", 0, StateChange::IGNORE);
   }

   // A missing record reads as "(none)", which lets a test compare presence and text in one
   // expectation without dereferencing null.
   std::wstring value(const std::shared_ptr<TestObject> &object, const wchar_t *attrName)
   {
      std::unique_ptr<CustomAttribute> attr = object->record(attrName);
      return (attr != nullptr) ? std::wstring(attr->value.cstr()) : L"(none)";
   }
};

TEST_F(AttributesFromMessage, ReplacesOwnAttributesAndKeepsSystemAndInheritedOnes)
{
   // The entries cover, in order: an existing system attribute, a new system name, flags a client
   // may not set, JSON to be normalised, and a name without a value.
   OVCPMessage msg = AttributeMessage({{L"$system", L"hacked", 0},
                                       {L"$new", L"x", 0},
                                       {L"fresh", L"v", CAF_INHERITABLE | CAF_REDEFINED | CAF_CONFLICT},
                                       {L"doc", L"{ \"b\": 1, \"a\": [2] }", CAF_JSON},
                                       {L"novalue", nullptr, 0}});
   EXPECT_EQ(middle->setCustomAttributesFromMessage(msg), static_cast<uint32_t>(RCC_SUCCESS));

   EXPECT_EQ(value(middle, L"$system"), L"s");
   EXPECT_EQ(value(middle, L"$$hidden"), L"h");
   EXPECT_EQ(value(middle, L"$new"), L"(none)");
   EXPECT_EQ(value(middle, L"novalue"), L"(none)");
   EXPECT_EQ(middle->record(L"fresh")->flags, static_cast<uint32_t>(CAF_INHERITABLE)) << "only inheritable and json are taken";
   EXPECT_EQ(value(leaf, L"fresh"), L"v");
   EXPECT_EQ(value(middle, L"doc"), L"{\"a\":[2],\"b\":1}");

   EXPECT_EQ(value(middle, L"local"), L"(none)");
   EXPECT_EQ(value(middle, L"shared"), L"(none)");
   EXPECT_EQ(value(leaf, L"shared"), L"(none)") << "a removed inheritable attribute leaves the subtree";

   EXPECT_EQ(value(middle, L"inherited"), L"root");
   // The message does not name "redefined", so the middle loses its own value and takes the root's
   // again, now without CAF_REDEFINED.
   std::unique_ptr<CustomAttribute> reinherited = middle->record(L"redefined");
   ASSERT_NE(reinherited, nullptr);
   EXPECT_STREQ(reinherited->value.cstr(), L"root");
   EXPECT_EQ(reinherited->flags, static_cast<uint32_t>(CAF_INHERITABLE));
   EXPECT_EQ(value(leaf, L"redefined"), L"root");
}

TEST_F(AttributesFromMessage, StructuredValueThatIsNoObjectOrArrayChangesNothing)
{
   // The first and last texts are well-formed JSON but scalars; the second does not parse. All
   // three must be refused alike.
   for (const wchar_t *bad : {L"\"just text\"", L"{broken", L"42"})
   {
      SCOPED_TRACE(testing::Message() << "value " << bad);
      // Empties the change log, so the check at the end of the round sees just what this message
      // caused.
      middle->takeChanges();
      // The good attribute comes before the bad one: a setter that applied entries while still
      // reading them would leave "good" behind.
      OVCPMessage msg = AttributeMessage({{L"good", L"v", 0}, {L"bad", bad, CAF_JSON}});
      EXPECT_EQ(middle->setCustomAttributesFromMessage(msg), static_cast<uint32_t>(RCC_INVALID_ARGUMENT));
      EXPECT_EQ(value(middle, L"good"), L"(none)");
      EXPECT_EQ(value(middle, L"local"), L"x");
      EXPECT_EQ(value(middle, L"redefined"), L"middle");
      EXPECT_TRUE(middle->takeChanges().empty());
   }
}
} // namespace

TEST(AttributesFromMessageCount, CountBeyondTheFieldsIsNotWalked)
{
   TestObject object(1);
   OVCPMessage msg = AttributeMessage({{L"site", L"north", 0}});
   // Replaces the true count of 1, while the fields of just one attribute are present.
   msg.setField(VID_NUM_CUSTOM_ATTRIBUTES, UINT32_MAX);
   EXPECT_EQ(object.setCustomAttributesFromMessage(msg), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_STREQ(object.getCustomAttribute(L"site").cstr(), L"north");
}
