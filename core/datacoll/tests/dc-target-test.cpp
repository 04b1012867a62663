// A target's own settings as clients read and change them, the proxy node
// it forgets when that node is deleted, its geo area references, the
// instance discovery poll a change of discovery items makes due, and its
// items' intervals recomputed on request.
#include "dc-test-fixture.h"
#include "log-capture.h"

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

namespace
{
// Mode, geo areas and web service proxy are set together through ModifyTargetSettings. What a step
// changed is then read from the getters, and whether it has to be saved from the flags that
// beginSave returns.
class DCTargetTest : public DataCollectionTest
{
 protected:
   void setSettings(int16_t mode, std::vector<uint32_t> areas, uint32_t proxy) { ModifyTargetSettings(*node, mode, areas, proxy); }

   std::vector<uint32_t> geoAreas() const
   {
      IntegerArray<uint32_t> areas = node->getGeoAreas();
      return std::vector<uint32_t>(areas.begin(), areas.end());
   }
};
} // namespace

TEST_F(DCTargetTest, ClientsReadAndChangeTheSettingsTheyGive)
{
   setSettings(GEOLOCATION_ALLOWED_AREAS, {12, 7, 30}, 4711);
   OVCPMessage out;
   node->fillMessage(&out, 0, true);
   EXPECT_EQ(out.getFieldAsInt16(VID_GEOLOCATION_CTRL_MODE), GEOLOCATION_ALLOWED_AREAS);
   // There is room for one area more than was set, so a surplus one would show in the count.
   uint32_t areas[4];
   ASSERT_EQ(out.getFieldAsInt32Array(VID_GEO_AREAS, 4, areas), 3u);
   EXPECT_EQ(std::vector<uint32_t>(areas, areas + 3), (std::vector<uint32_t>{12, 7, 30}));
   EXPECT_EQ(out.getFieldAsUInt32(VID_WEB_SERVICE_PROXY), 4711u);

   OVCPMessage onlyProxy;
   // The message carries the proxy field alone. Absent fields must leave their settings as they
   // are, not reset the mode to zero or empty the area list.
   onlyProxy.setField(VID_WEB_SERVICE_PROXY, 5u);
   ASSERT_EQ(node->modifyFromMessage(onlyProxy, nullptr), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(node->getWebServiceProxy(), 5u);
   EXPECT_EQ(node->getGeoLocationControlMode(), GEOLOCATION_ALLOWED_AREAS);
   EXPECT_EQ(geoAreas(), (std::vector<uint32_t>{12, 7, 30}));
}

TEST_F(DCTargetTest, ADeletedProxyNodeIsForgottenAndOtherDeletionsChangeNothing)
{
   LogCapture log;
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.7.0.2"), 0));
   auto other = Insert(std::make_shared<Node>(L"other", Address(L"10.7.0.3"), 0));
   setSettings(GEOLOCATION_NO_CONTROL, {}, proxy->getId());
   // Completes a save, which clears the change flags raised by the setup. Without it the check
   // after the unrelated deletion would still see CHANGE_DC_TARGET from setSettings.
   node->endSave(node->beginSave());

   node->onObjectDelete(*other);
   EXPECT_EQ(node->getWebServiceProxy(), proxy->getId());
   EXPECT_EQ(node->beginSave() & CHANGE_DC_TARGET, 0u);

   node->onObjectDelete(*proxy);
   EXPECT_EQ(node->getWebServiceProxy(), 0u);
   // Forgetting the proxy has to mark the target as changed, or the old identifier would stay in
   // the saved settings.
   EXPECT_EQ(node->beginSave() & CHANGE_DC_TARGET, CHANGE_DC_TARGET);
   EXPECT_TRUE(log.contains(L"Web Service proxy node proxy [" + std::to_wstring(proxy->getId()) + L"] deleted"));
}

TEST_F(DCTargetTest, RemovingAGeoAreaRemovesItsFirstOccurrenceOnly)
{
   // Area 5 stands at both ends of the list, so the order that remains tells which occurrence was
   // removed: {9, 5} for the first, {5, 9} for the last.
   setSettings(GEOLOCATION_RESTRICTED_AREAS, {5, 9, 5}, 0);
   node->endSave(node->beginSave());
   EXPECT_TRUE(node->isGeoAreaReferenced(9));
   EXPECT_FALSE(node->isGeoAreaReferenced(6));

   // Area 6 is not in the list. Removing it must change nothing and raise no flag for a save.
   node->removeGeoArea(6);
   EXPECT_EQ(node->beginSave() & CHANGE_DC_TARGET, 0u);
   node->removeGeoArea(5);
   EXPECT_EQ(geoAreas(), (std::vector<uint32_t>{9, 5}));
   EXPECT_EQ(node->beginSave() & CHANGE_DC_TARGET, CHANGE_DC_TARGET);
}

TEST_F(DCTargetTest, AddingADiscoveryPrototypeMakesInstanceDiscoveryPending)
{
   auto plain = new CountingItem(901, L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, node);
   ASSERT_TRUE(node->addDCObject(plain, false, false));
   // An item without a discovery method gives the poll nothing to do.
   EXPECT_FALSE(node->isInstanceDiscoveryPending());

   auto prototype = new CountingItem(902, L"FileSystem.Free({instance})", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, node);
   // The method is set before the item is added, so that adding it is the step that makes the poll
   // due.
   prototype->setInstanceDiscoveryMethod(IDM_AGENT_LIST);
   ASSERT_TRUE(node->addDCObject(prototype, false, false));
   EXPECT_TRUE(node->isInstanceDiscoveryPending());
}

TEST_F(DCTargetTest, ItemIntervalsAreRecomputedFromTheirTextsWhenAsked)
{
   // Both the interval and the retention time are macros that name custom attributes of the node,
   // and these attributes are set after the item has been added.
   auto item = new CountingItem(903, L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"%{poll}", node);
   item->setRetentionType(DCI_RETENTION_CUSTOM);
   item->setRetention(L"%{keep}");
   ASSERT_TRUE(node->addDCObject(item, false, false));
   node->setCustomAttribute(L"poll", SharedString(L"120"), 0, StateChange::SET);
   node->setCustomAttribute(L"keep", SharedString(L"14"), 0, StateChange::SET);
   // Setting the attributes does not by itself evaluate the texts again.
   EXPECT_EQ(item->getEffectivePollingInterval(), 1) << "evaluated before the attributes existed";

   node->updateDataCollectionTimeIntervals();
   EXPECT_EQ(item->getEffectivePollingInterval(), 120);
   EXPECT_EQ(item->getEffectiveRetentionTime(), 14);
}
