// The descriptor of an item: what it copies and cuts, the descriptor of a
// transformation test built from a client message, the search attributes,
// value formatting with unit options, and the script object "DCI".
#include "dc-test-fixture.h"

#include <ovcore-datacoll-info.h>
#include <ovcore-script-objects-vm.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovsl-compiler.h>
#include <ovsl-object.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovstrlist.h>
#include <ovtext.h>

namespace
{
// A table item as far as the descriptor sees it.
class TableLikeItem : public DCObject
{
 public:
   // The fixed arguments give each instance the same id, 300, and the same name. Both intervals
   // stay at their defaults, so the only thing a test chooses is the owner.
   explicit TableLikeItem(const std::shared_ptr<DataCollectionOwner> &owner)
       : DCObject(300, L"Table", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, owner)
   {
   }
   // The owner is held weakly, so it has to be locked to get the shared pointer the constructor
   // takes. The copy starts from the constructor's values and carries over nothing that was set
   // later.
   DCObject *clone() const override { return new TableLikeItem(m_owner.lock()); }
   int getType() const override { return DCO_TYPE_TABLE; }
};

class DescriptorTest : public DataCollectionTest
{
};
} // namespace

TEST_F(DescriptorTest, TheDescriptorCopiesAndCutsTheItemsFields)
{
   // At 1500 characters the name is longer than the descriptor keeps. The copy is cut to 1023
   // characters, whereas the item takes the full text.
   std::wstring longName(1500, L'n');
   auto item = makeItem(longName.c_str(), DCI_ORIGIN_SNMP, DCI_SCHEDULE_CUSTOM, L"45");
   item->setUserTag(L"user");
   item->setInstanceDiscoveryData(L"eth0");
   // The list comes from splitting the text at "|". There is no separator in it, so it yields one
   // schedule, which is the size expected of the descriptor. The list is handed over to the item
   // and not freed here.
   item->setSchedules(new StringList(L"0 * * * *", L"|"));
   item->setLastPollTime(12345);
   item->setUnitName(L"B");
   // The update only reads the object, so the reference json_pack returned is still this test's to
   // drop.
   json_t *display = json_pack("{s:i,s:i}", "multiplier", 3, "mappingTableId", 8);
   ASSERT_EQ(item->updateFromJSON(display, false), static_cast<uint32_t>(RCC_SUCCESS));
   json_decref(display);
   std::shared_ptr<DCObjectInfo> info = item->createDescriptor();
   EXPECT_EQ(wcslen(info->getName()), 1023u);
   EXPECT_EQ(info->getId(), item->getId());
   EXPECT_EQ(info->getOwnerId(), node->getId());
   EXPECT_EQ(info->getType(), DCO_TYPE_ITEM);
   EXPECT_EQ(info->getDataType(), DCI_DATA_TYPE_INT32);
   // No transformed type was set, which an item reports as DCI_DATA_TYPE_NULL. The table further
   // down reports -1 instead, so the two results must not be treated as one.
   EXPECT_EQ(info->getTransformedDataType(), DCI_DATA_TYPE_NULL);
   EXPECT_EQ(info->getOrigin(), DCI_ORIGIN_SNMP);
   EXPECT_EQ(info->getPollingInterval(), 45);
   EXPECT_EQ(info->getPollingSchedules().size(), 1);
   EXPECT_EQ(info->getLastPollTime(), 12345);
   EXPECT_STREQ(info->getUserTag(), L"user");
   EXPECT_EQ(info->getInstanceData(), L"eth0");
   EXPECT_STREQ(info->getUnitName().cstr(), L"B");
   EXPECT_EQ(info->getMultiplier(), 3);
   EXPECT_EQ(info->getMappingTableId(), 8u);
   // The descriptor holds its own text: a change to the item after createDescriptor must not show
   // in a snapshot already handed out.
   item->setUserTag(L"changed");
   EXPECT_STREQ(info->getUserTag(), L"user");

   // The item is a temporary that is gone at the end of this statement. The checks below therefore
   // also need the descriptor to stand without the item it was made from.
   std::shared_ptr<DCObjectInfo> table = TableLikeItem(node).createDescriptor();
   EXPECT_EQ(table->getType(), DCO_TYPE_TABLE);
   EXPECT_EQ(table->getDataType(), -1);
   EXPECT_EQ(table->getTransformedDataType(), -1);
   EXPECT_TRUE(table->getUnitName().isNull());
}

TEST_F(DescriptorTest, ATransformationTestTakesTheEditedFieldsAndTheStoredState)
{
   // The message carries what a user edits and leaves out interval, schedules and template, so
   // those can only come from a stored item.
   OVCPMessage request;
   request.setField(VID_DCI_ID, static_cast<uint32_t>(900));
   request.setField(VID_OBJECT_ID, node->getId());
   request.setField(VID_NAME, L"Edited.Name");
   request.setField(VID_DCOBJECT_TYPE, static_cast<int16_t>(DCO_TYPE_ITEM));
   request.setField(VID_DCI_DATA_TYPE, static_cast<int16_t>(DCI_DATA_TYPE_FLOAT));
   request.setField(VID_DCI_SOURCE_TYPE, static_cast<int16_t>(DCI_ORIGIN_SCRIPT));

   // With no stored item the fields absent from the message stay at zero or empty. The data type
   // also reads -1, although the message carries DCI_DATA_TYPE_FLOAT.
   DCObjectInfo unsaved(request, nullptr);
   EXPECT_EQ(unsaved.getId(), 900u);
   EXPECT_STREQ(unsaved.getName(), L"Edited.Name");
   EXPECT_EQ(unsaved.getOrigin(), DCI_ORIGIN_SCRIPT);
   EXPECT_EQ(unsaved.getPollingInterval(), 0);
   EXPECT_TRUE(unsaved.getPollingSchedules().isEmpty());
   EXPECT_EQ(unsaved.getDataType(), -1);

   auto stored = makeItem(L"Stored.Name", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"120");
   stored->setTemplateId(7, 8);
   // The same message with a stored item: name and type come from the message, while the interval
   // of 120 and template item 8 come from the item.
   DCObjectInfo edited(request, stored.get());
   EXPECT_STREQ(edited.getName(), L"Edited.Name");
   EXPECT_EQ(edited.getDataType(), DCI_DATA_TYPE_FLOAT);
   EXPECT_EQ(edited.getPollingInterval(), 120);
   EXPECT_EQ(edited.getTemplateItemId(), 8u);
}

TEST_F(DescriptorTest, SearchAttributesAreNamedWithoutRegardToCase)
{
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_AGENT);
   struct Case
   {
      const wchar_t *name;
      std::wstring value;
   } cases[] = {
       {L"description", L"Test item"},
       {L"ID", std::to_wstring(item->getId())},
       {L"name", L"Agent.Uptime"},
       {L"POLLINGINTERVAL", L"60"},
       {L"retentionTime", L"30"},
       {L"sourceNode", L"host"},
       {L"guid", item->getGuid().toString().cstr()},
       {L"colour", L""},
   };
   // A null string compares here as empty text, so the "colour" row alone cannot tell a missing
   // attribute from an empty one. The isNull check after the loop does that.
   for (const Case &c : cases)
      EXPECT_EQ(std::wstring(item->getAttribute(c.name).cstr()), c.value) << c.name;
   EXPECT_TRUE(item->getAttribute(L"colour").isNull()) << "an item has no such attribute, which a search filter then ignores";
   // An id that this test gives to no node leaves the attribute at the owner's name, "host".
   item->setSourceNode(12345);
   EXPECT_EQ(std::wstring(item->getAttribute(L"sourceNode").cstr()), L"host");
   EXPECT_EQ(std::wstring(item->getText().cstr()), L"Test item");
}

TEST_F(DescriptorTest, FormattingOptionsAskForUnitsAndMultipliers)
{
   std::shared_ptr<DCObjectInfo> info = makeItem(L"Traffic")->createDescriptor();
   // With multipliers, 1500000 becomes 1.5 M and 2500 becomes 2.5 k. Asking for the unit alone
   // changes nothing, as the item has none, and "up" is not a number and passes through untouched.
   struct Case
   {
      std::initializer_list<const wchar_t *> options;
      const wchar_t *value;
      const wchar_t *formatted;
   } cases[] = {
       {{}, L"1500000", L"1500000"}, {{L"U", L"Multipliers"}, L"1500000", L"1.5 M"},
       {{L"m"}, L"2500", L"2.5 k"},  {{L"unit"}, L"2500", L"2500"},
       {{L"m"}, L"up", L"up"},
   };
   for (const Case &c : cases)
   {
      StringList options;
      for (const wchar_t *option : c.options)
         options.add(option);
      EXPECT_EQ(FormatDCIValueWithOptions(*info, c.value, &options), c.formatted) << c.value;
   }
   // Bytes scale by 1024, so 2048 gives 2 KiB. In the last call the final argument of 1 fixes the
   // scale at thousands: 3000000 gives 3000 kbps and not 3 Mbps.
   EXPECT_EQ(FormatDCIValue(L"B", L"2048", true, true, 0), L"2 KiB");
   EXPECT_EQ(FormatDCIValue(L"%", L"12.5", true, false, 0), L"12.5 %");
   EXPECT_EQ(FormatDCIValue(L"bps", L"3000000", true, true, 1), L"3000 kbps");
}

TEST_F(DescriptorTest, ScriptsSeeTheItemThroughItsSnapshot)
{
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_AGENT, DCI_SCHEDULE_CUSTOM, L"90");
   OVSL_CompilationDiagnostic diagnostic;
   std::unique_ptr<OVSL_Program> program(
       OVSLCompile(L"return $dci->name .. \"|\" .. $dci->pollingInterval .. \"|\" .. $dci->ownerId .. \"|\" .. classof($dci->owner);",
                   nullptr, &diagnostic));
   // A failed compilation has to stop the test here, because a null program would come back from
   // CreateServerScriptVM as an empty script and hide the compiler's message.
   ASSERT_NE(program, nullptr) << diagnostic.errorText.cstr();
   ScriptVMHandle handle = CreateServerScriptVM(program.get(), node, item->createDescriptor());
   ASSERT_TRUE(handle.isValid());
   // The handle's machine is owned from here on. Being declared after the program, it is destroyed
   // before it.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   ASSERT_TRUE(vm->run()) << vm->getErrorText();
   EXPECT_EQ(String(vm->getResult()->getValueAsCString()), String::format(L"Agent.Uptime|90|%u|Node", node->getId()));

   // The value is created in this machine, so it is released to the same machine while that still
   // exists.
   OVSL_Value *object = item->createOVSLObject(vm.get());
   EXPECT_TRUE(object->isObject(L"DCI"));
   vm->releaseValue(object);
   // The cast gives the null pointer a type, which selects the overload taking a program. The
   // handle then carries the reason in place of a machine.
   EXPECT_EQ(CreateServerScriptVM(static_cast<const OVSL_Program *>(nullptr), node, nullptr).reason, SCRIPT_IS_EMPTY);
}
