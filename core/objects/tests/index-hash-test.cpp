// The hash index: an empty one finds nothing, a known key's object is replaced in both copies,
// removal ignores unknown keys, and enumeration follows the order keys were first put.
#include <ovcore-objects-hash-index.h>

#include "netobj-test-object.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Exercises the hash index with GUID keys through put, get, remove, find and forEach. The index
// keeps two copies of its content, so the tests also look at shared_ptr use counts, and read again
// after a further write, to see that both copies follow each change. Each test starts with an
// empty index and three newly generated keys.
std::shared_ptr<NetObj> MakeObject(uint32_t id, const uuid &guid)
{
   return std::make_shared<TestObject>(id, L"object", OBJECT_GENERIC, guid);
}

class HashIndexTest : public ::testing::Test
{
 protected:
   // The key length in bytes is fixed here; keys are passed as bare pointers, so each must point
   // to at least that many bytes.
   HashIndexBase m_index{sizeof(uuid_t)};
   uuid m_first = uuid::generate(), m_second = uuid::generate(), m_third = uuid::generate();
};
} // namespace

TEST_F(HashIndexTest, EmptyIndexFindsNothing)
{
   EXPECT_EQ(nullptr, m_index.get(m_first.getValue()));
   EXPECT_EQ(0, m_index.size());
   // The predicate accepts any object, so a null result can come just from there being none.
   EXPECT_EQ(nullptr, m_index.find([](NetObj *, void *) { return true; }, nullptr));
}

TEST_F(HashIndexTest, PutOfAKnownKeyReplacesTheObjectInBothCopies)
{
   auto oldObject = MakeObject(1, m_first), newObject = MakeObject(2, m_first);
   // The result tells whether the key was already known: false for this first put, true for the
   // replacement.
   EXPECT_FALSE(m_index.put(m_first.getValue(), oldObject));
   EXPECT_EQ(3, oldObject.use_count()); // one reference per copy
   EXPECT_TRUE(m_index.put(m_first.getValue(), newObject));
   // Down from 3 to the local pointer alone, so neither copy still holds the replaced object.
   EXPECT_EQ(1, oldObject.use_count());
   EXPECT_EQ(newObject, m_index.get(m_first.getValue()));
   m_index.put(m_second.getValue(), MakeObject(3, m_second)); // reads now come from the other copy
   EXPECT_EQ(newObject, m_index.get(m_first.getValue()));
   EXPECT_EQ(2, m_index.size());
}

TEST_F(HashIndexTest, RemoveDropsTheKeyAndIgnoresUnknownKeys)
{
   auto object = MakeObject(1, m_first);
   m_index.put(m_first.getValue(), object);
   // The second key was never put; the entry already there must survive.
   m_index.remove(m_second.getValue());
   EXPECT_EQ(1, m_index.size());
   m_index.remove(m_first.getValue());
   EXPECT_EQ(0, m_index.size());
   EXPECT_EQ(nullptr, m_index.get(m_first.getValue()));
   // The test's own pointer remains, so removal released the object in both copies.
   EXPECT_EQ(1, object.use_count());
}

TEST_F(HashIndexTest, EnumerationFollowsTheOrderKeysWereFirstPut)
{
   // The keys go in as third, first, second, an order that differs from the one they were
   // generated in.
   for (const uuid *guid : {&m_third, &m_first, &m_second})
      m_index.put(guid->getValue(), MakeObject(0, *guid));
   m_index.put(m_third.getValue(), MakeObject(9, m_third)); // replaced in place
   std::vector<uuid> seen;
   // The lambda captures nothing, so the result vector travels through the context pointer. Each
   // key arrives as raw bytes and is turned into a uuid of its own.
   m_index.forEach([](const void *key, NetObj *, void *context)
                   { static_cast<std::vector<uuid> *>(context)->emplace_back(static_cast<const uint8_t *>(key)); },
                   &seen);
   EXPECT_EQ((std::vector<uuid>{m_third, m_first, m_second}), seen);

   // Identifier 9 belongs to the replacement alone, since the other objects were made with 0;
   // finding it under the third key shows enumeration reads the new object.
   std::shared_ptr<NetObj> found = m_index.find([](NetObj *object, void *) { return object->getId() == 9; }, nullptr);
   ASSERT_NE(nullptr, found);
   EXPECT_EQ(m_third, found->getGuid());
}
