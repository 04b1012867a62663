// Stored form of values: round trips, the end of the stream and broken input.
#include "value-test-helpers.h"
#include <ovbytestream.h>
#include <vector>

// Writes values to a byte stream and loads them back, and feeds hand-made bytes to the loader. A
// stored value is a type byte followed by its payload, and arrays nest further values in the same
// form. The tests separate two outcomes of OVSL_Value::load: an empty stream yields a value of
// type null, while malformed bytes yield a null pointer.
class StoredForm : public ValueTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StoredForm, ReadsBackAsWritten)
{
   OVSL_Value *value = make(GetParam());
   ByteStream out;
   value->serialize(out);
   ConstByteStream in(out.buffer(), out.size());
   OVSL_Value *loaded = OVSL_Value::load(&m_vm, in);
   ASSERT_NE(loaded, nullptr);
   // Reading must use up exactly what was written; leftover bytes would shift the start of
   // whatever value follows in a longer stream.
   EXPECT_TRUE(in.eos());
   EXPECT_EQ(Describe(loaded), Describe(value));
   EXPECT_TRUE(loaded->equals(value));
   release(loaded);
   release(value);
}

INSTANTIATE_TEST_SUITE_P(Values, StoredForm,
                         ::testing::Values("null", "true", "false", "i32 -5", "u32 4294967295", "i64 -9223372036854775808",
                                           "u64 18446744073709551615", "real 1.5", "real -0.25", "guid", "str abc", "str ",
                                           "str gr\xC3\xBC\xC3\x9F", "array", "array 1,2,3", "hashmap"));

TEST_F(ValueTest, StoredLayoutIsBigEndian)
{
   ByteStream out;
   OVSL_Value *number = make("i32 258");
   number->serialize(out);
   OVSL_Value *text = make("str ab");
   text->serialize(out);
   OVSL_Value *array = make("array 7");
   array->serialize(out);
   // Type byte 9 is followed by 258 as 0, 0, 1, 2, since 258 = 1 * 256 + 2. Type byte 6 has a
   // two-byte length before the characters, and type byte 2 a two-byte element count before
   // complete values with type bytes of their own.
   std::vector<uint8_t> expected = {9, 0, 0, 1, 2, 6, 0, 2, 'a', 'b', 2, 0, 1, 9, 0, 0, 0, 7};
   EXPECT_EQ(std::vector<uint8_t>(out.buffer(), out.buffer() + out.size()), expected);
   for (OVSL_Value *v : {number, text, array})
      release(v);
}

// Only the map itself survives storing: {k=1} comes back as an empty map. That is why the
// round-trip table above lists just an empty hashmap.
TEST_F(ValueTest, HashMapEntriesAreNotStored)
{
   OVSL_Value *map = make("hashmap");
   map->getValueAsHashMap()->set(L"k", make("i32 1"));
   ByteStream out;
   map->serialize(out);
   ConstByteStream in(out.buffer(), out.size());
   OVSL_Value *loaded = OVSL_Value::load(&m_vm, in);
   EXPECT_EQ(Describe(loaded), "hashmap:{}");
   release(loaded);
   release(map);
}

TEST_F(ValueTest, EndOfStreamGivesNullAndConsumesNothing)
{
   // C++ has no arrays of length zero, so one byte is declared and the stream is told its size is
   // 0.
   uint8_t none[1] = {0};
   ConstByteStream in(none, 0);
   OVSL_Value *value = OVSL_Value::load(&m_vm, in);
   ASSERT_NE(value, nullptr);
   EXPECT_TRUE(value->isNull());
   EXPECT_EQ(in.pos(), 0u);
   release(value);
}

TEST_F(ValueTest, BrokenStoredValuesAreRefused)
{
   std::vector<std::vector<uint8_t>> broken = {
       {13},                     // unknown type
       {200},                    // unknown type
       {9, 0, 0},                // int32 cut short
       {8, 0, 0, 0, 0, 0, 0, 0}, // real cut short
       {5, 1, 2, 3},             // GUID cut short
       {6, 0, 5, 'a'},           // text shorter than its length
       {2, 0, 2, 9, 0, 0, 0, 1}, // array missing its second element
       {2, 0, 1, 13},            // array holding a broken element
       {4, 0},                   // hash-map count cut short
   };
   for (const auto &bytes : broken)
   {
      ConstByteStream in(bytes.data(), bytes.size());
      // Naming the first byte and the size on failure tells which entry of the table was accepted.
      EXPECT_EQ(OVSL_Value::load(&m_vm, in), nullptr) << "first byte " << int(bytes[0]) << ", size " << bytes.size();
   }
}

TEST_F(ValueTest, DeeplyNestedArraysAreRefused)
{
   // Wraps an empty array in depth one-element arrays, so the result holds depth + 1 arrays. With
   // OVSL_MAX_SERIALIZED_DEPTH - 1 wrappers the total equals the limit exactly and must still
   // load.
   auto nested = [](int depth)
   {
      std::vector<uint8_t> bytes;
      for (int i = 0; i < depth; i++)
         bytes.insert(bytes.end(), {2, 0, 1});
      bytes.insert(bytes.end(), {2, 0, 0});
      return bytes;
   };
   std::vector<uint8_t> allowed = nested(OVSL_MAX_SERIALIZED_DEPTH - 1);
   ConstByteStream in(allowed.data(), allowed.size());
   OVSL_Value *value = OVSL_Value::load(&m_vm, in);
   ASSERT_NE(value, nullptr);
   release(value);

   std::vector<uint8_t> tooDeep = nested(100000);
   ConstByteStream deep(tooDeep.data(), tooDeep.size());
   EXPECT_EQ(OVSL_Value::load(&m_vm, deep), nullptr);
}
