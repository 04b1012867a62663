// The built-in stock images: each a distinct 48x48 RGBA PNG, found by its GUID in any case.
#include <dbmgr.h>
#include <gtest/gtest.h>
#include <ovbase64.h>
#include <set>

namespace
{
// PNG stores its numbers with the highest byte first: the bytes 0, 0, 0, 48 give 48. Widening
// before the shift keeps a high first byte out of the sign bit of an int.
uint32_t BigEndian32(const uint8_t *p)
{
   return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

const wchar_t *const s_guids[] = {
    L"092e4b35-4e7c-42df-b9b7-d5805bfac64e", L"1ddb76a3-a05f-4a42-acda-22021768feaf", L"7cd999e9-fbe0-45c3-a695-f84523b3a50c",
    L"904e7291-ee3f-41b7-8132-2bd29288ecc8", L"b314cf44-b2aa-478e-b23a-73bc5bb9a624", L"ba6ab507-f62d-4b8f-824c-ca9d46f22375",
    L"bacde727-b183-4e6c-8dca-ab024c88b999", L"f5214d16-1ab1-4577-bb21-063cfd45d7af", L"f9105c54-8dcf-483a-b387-b4587dfd3cba"};

TEST(StockImagesTest, EveryImageIsADistinct48x48RgbaPng)
{
   std::set<std::string> seen;
   for (const wchar_t *guid : s_guids)
   {
      const char *data = FindStockImage(guid);
      ASSERT_NE(data, nullptr);
      std::vector<uint8_t> png;
      ASSERT_TRUE(Base64Decode(data, &png));
      // The signature takes 8 bytes and the IHDR chunk 25, which makes 33, so the fixed offsets
      // read below all exist.
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(std::string(png.begin(), png.begin() + 8), "\x89PNG\r\n\x1a\n");
      EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
      // Width follows the signature (8 bytes), the chunk length (4) and the chunk type (4); height
      // comes right after it.
      EXPECT_EQ(BigEndian32(&png[16]), 48u);
      EXPECT_EQ(BigEndian32(&png[20]), 48u);
      EXPECT_EQ(png[24], 8); // bits per channel
      EXPECT_EQ(png[25], 6); // RGBA
      // insert reports false for data already in the set, which would mean two GUIDs share an
      // image.
      EXPECT_TRUE(seen.insert(data).second);
   }
}

TEST(StockImagesTest, LookUpIgnoresCaseAndRefusesUnknownGuids)
{
   EXPECT_EQ(FindStockImage(L"F9105C54-8DCF-483A-B387-B4587DFD3CBA"), FindStockImage(L"f9105c54-8dcf-483a-b387-b4587dfd3cba"));
   EXPECT_EQ(FindStockImage(L"00000000-0000-0000-0000-000000000000"), nullptr);
}
} // namespace
