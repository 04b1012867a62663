// The copies that scripts read of a mobile device's reports and of what a
// traffic observer's analyser and an observation point's provider say:
// each accessor gives its own field, an absent text is empty, and a read
// beside a report that replaces the texts gets one whole report or the
// other.
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-classes-mobiledevice.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
// Each text is the tag plus a suffix of its own. A getter that gave its neighbour's field would
// therefore show "first model" where "first vendor" is expected, and two reports with different
// tags have no text in common.
MobileDeviceInfo Identity(const wchar_t *tag)
{
   MobileDeviceInfo info;
   std::wstring base(tag);
   info.vendor = SharedString((base + L" vendor").c_str());
   info.model = SharedString((base + L" model").c_str());
   info.serialNumber = SharedString((base + L" serial").c_str());
   info.osName = SharedString((base + L" os").c_str());
   info.osVersion = SharedString((base + L" os version").c_str());
   info.userId = SharedString((base + L" user").c_str());
   return info;
}

TEST(PropertyAccessorTest, MobileDeviceGivesEachReportedFieldAndEmptyTextsWhenNoneWasSent)
{
   MobileDevice device(L"phone", L"imei-1");
   device.updateSystemInfo(Identity(L"first"));
   // Pointers to const members fit the std::function type, so one loop calls each getter on the
   // same device. The table stays in use for the second round, where only the tag text of a
   // failure message comes from expected.
   struct Case
   {
      const wchar_t *expected;
      std::function<SharedString(const MobileDevice &)> read;
   } cases[] = {
       {L"first vendor", &MobileDevice::getVendor},       {L"first model", &MobileDevice::getModel},
       {L"first serial", &MobileDevice::getSerialNumber}, {L"first os", &MobileDevice::getOsName},
       {L"first os version", &MobileDevice::getOsVersion}, {L"first user", &MobileDevice::getUserId},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(c.read(device).cstr(), c.expected);

   // A default-made report replaces the earlier one whole: no "first ..." text may outlive it.
   // EXPECT_STREQ tells a null pointer from an empty string, so the getters have to give real
   // empty texts.
   device.updateSystemInfo(MobileDeviceInfo());
   for (const Case &c : cases)
      EXPECT_STREQ(c.read(device).cstr(), L"") << c.expected;

   // Neither identity report above touches these two, which hold -1 until a status arrives. 12.5
   // has an exact binary form, so comparing the floats for equality is sound.
   EXPECT_EQ(device.getDirection(), -1) << "nothing reported";
   EXPECT_EQ(device.getSpeed(), -1.0f);
   MobileDeviceStatus status;
   status.direction = 270;
   status.speed = 12.5f;
   device.updateStatus(status);
   EXPECT_EQ(device.getDirection(), 270);
   EXPECT_EQ(device.getSpeed(), 12.5f);
}

TEST(PropertyAccessorTest, ATextReadBesideAReportIsOneWholeReport)
{
   MobileDevice device(L"tablet", L"imei-2");
   const MobileDeviceInfo reports[] = {Identity(L"old"), Identity(L"new")};
   device.updateSystemInfo(reports[0]);
   std::atomic<bool> done{false};
   std::thread reporter(
       [&]()
       {
          // Even rounds store "old" and odd ones "new". The reporter only reads the two reports,
          // so sharing them by reference is no race; the device is the one thing both threads work
          // on.
          for (int i = 0; i < 20000; i++)
             device.updateSystemInfo(reports[i % 2]);
          done = true;
       });
   int reads = 0;
   // Reading goes on until the reporter is done and at least 1000 reads were made. A reporter that
   // finishes after 50 reads still leaves 950 to make.
   while (!done || (reads < 1000))
   {
      // The text is copied while the temporary SharedString still lives, which is to the end of
      // this statement.
      std::wstring model = device.getModel().cstr();
      ASSERT_TRUE((model == L"old model") || (model == L"new model")) << "read " << reads;
      reads++;
   }
   reporter.join();
}

TEST(PropertyAccessorTest, TrafficObjectsGiveWhatTheirAnalyserAndProviderSaid)
{
   TrafficObserver observer(L"observer", static_cast<json_t *>(nullptr));
   EXPECT_EQ(observer.getProduct(), "");
   EXPECT_EQ(observer.getVersion(), "");
   // The bytes C3 A9 are one letter in UTF-8. The getters return narrow text, so the comparison is
   // byte for byte and a lossy conversion on the way would show.
   observer.setProductInfo("Flow Analyser \xC3\xA9", "4.2.1");
   EXPECT_EQ(observer.getProduct(), "Flow Analyser \xC3\xA9");
   EXPECT_EQ(observer.getVersion(), "4.2.1");

   ObservationPoint point(L"span");
   EXPECT_EQ(point.getPointType(), "");
   EXPECT_EQ(point.getLocalNetworks(), "");
   EXPECT_EQ(point.getProviderState(), "");
   point.setProviderDetails("SPAN", "10.0.0.0/8,192.168.0.0/16", "active");
   EXPECT_EQ(point.getPointType(), "SPAN");
   EXPECT_EQ(point.getLocalNetworks(), "10.0.0.0/8,192.168.0.0/16");
   EXPECT_EQ(point.getProviderState(), "active");
}
} // namespace
