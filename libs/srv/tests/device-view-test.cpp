// The device view's client message: elements in blocks of twenty, images in blocks of ten,
// absent texts left out, and an empty view written as its two counts.
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrv-device-view.h>

#include <gtest/gtest.h>

TEST(DeviceView, WritesElementsInBlocksOfTwentyAndImagesInBlocksOfTen)
{
   const uint8_t green[3] = {0x10, 0x80, 0x20};
   const uint8_t black[3] = {0, 0, 0};
   const uint8_t png[4] = {0x89, 'P', 'N', 'G'};
   DeviceView view;
   view.elements.add(new DeviceViewElement(-5, 10, 40, 20, 3, green, black, L"Gi0/1", nullptr));
   view.elements.add(new DeviceViewElement(50, 10, 40, 20, 3, black, green, nullptr, L"port"));
   view.images.add(new DeviceViewImage(nullptr, png, sizeof(png)));
   view.images.add(new DeviceViewImage(L"port", png, 2));

   OVCPMessage msg;
   view.fillMessage(&msg);

   EXPECT_EQ(2, msg.getFieldAsInt32(VID_NUM_ELEMENTS));
   EXPECT_EQ(-5, msg.getFieldAsInt32(VID_LIST_BASE));
   EXPECT_EQ(3, msg.getFieldAsInt32(VID_LIST_BASE + 4));
   EXPECT_EQ(0x208010u, msg.getFieldAsUInt32(VID_LIST_BASE + 5));
   EXPECT_EQ(0u, msg.getFieldAsUInt32(VID_LIST_BASE + 6));
   wchar_t text[32];
   EXPECT_STREQ(L"Gi0/1", msg.getFieldAsString(VID_LIST_BASE + 7, text, 32));
   EXPECT_FALSE(msg.isFieldExist(VID_LIST_BASE + 8));
   EXPECT_EQ(50, msg.getFieldAsInt32(VID_LIST_BASE + 20));
   EXPECT_FALSE(msg.isFieldExist(VID_LIST_BASE + 27));
   EXPECT_STREQ(L"port", msg.getFieldAsString(VID_LIST_BASE + 28, text, 32));

   EXPECT_EQ(2, msg.getFieldAsInt32(VID_NUM_IMAGES));
   EXPECT_FALSE(msg.isFieldExist(VID_LIST_BASE_2));
   uint8_t data[8];
   EXPECT_EQ(4u, msg.getFieldAsBinary(VID_LIST_BASE_2 + 1, data, sizeof(data)));
   EXPECT_EQ('G', data[3]);
   EXPECT_STREQ(L"port", msg.getFieldAsString(VID_LIST_BASE_2 + 10, text, 32));
   EXPECT_EQ(2u, msg.getFieldAsBinary(VID_LIST_BASE_2 + 11, data, sizeof(data)));
}

TEST(DeviceView, EmptyViewWritesOnlyTheTwoCounts)
{
   OVCPMessage msg;
   DeviceView().fillMessage(&msg);
   EXPECT_EQ(2u, msg.getFieldCount());
   EXPECT_EQ(0, msg.getFieldAsInt32(VID_NUM_IMAGES));
   EXPECT_EQ(0, msg.getFieldAsInt32(VID_NUM_ELEMENTS));
}
