// The script class "DataCollectionTarget" on the node of the NetObj tree: every method's good call,
// argument errors, refusal and audit text, its and the node's switches as flag bits, values pushed into
// push, agent and table items, and DCI lookups by a user who sees only some of the node's items.
#include "netobj-script-fixture.h"

#include "audit-recorder.h"
#include "log-capture.h"

#include <ovcore-classes-template.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>

namespace
{
// Items of the node, to which the template "base" is applied: a push item, an agent item, a table,
// one inherited from the template and one that only the operator sees.
constexpr uint32_t PUSH_ITEM = 7001;
// The item that the rows find by name, tag and tag pattern, and the one deleteDCI removes. A push
// into it is answered with false, because only an item of push origin takes pushed values here.
constexpr uint32_t AGENT_ITEM = 7002;
// A table is a data collection object too: findAllDCIs counts it among the five,
// findDCIByDescription leads to it, but pushDCIData turns it down with false.
constexpr uint32_t TABLE_ITEM = 7003;
// Carries the id of the template, and for that reason deleteDCI answers false and leaves it on the
// node, even without a user to refuse.
constexpr uint32_t INHERITED_ITEM = 7004;
// Its access list names the operator alone. A script without a user still finds it, so findAllDCIs
// gives 5 there and 4 to the viewer.
constexpr uint32_t PRIVATE_ITEM = 7005;

// One script and the whole text it must return. Scripts join several results with "..", where null
// adds nothing: removeTemplate returns null, so its row expects "0", the size alone, and not
// "null0".
struct TargetCase
{
   const char *what;
   // NONE runs the script with no user, so neither object rights nor access lists stop it. Rows
   // about arguments use it, so that their error cannot be mistaken for a refusal, which shows as
   // false or null.
   ScriptUser user;
   const wchar_t *source; // $object: the node, $other: the template "base"
   const wchar_t *expected;
   // Where the id in brackets is not a constant of the test, the text stops at "[". The deleted
   // item has the fixed id 7002, so its text is spelled out in full.
   const wchar_t *audit; // a text of the one record expected; null: none
};

// The rows rely on an unchanged tree each time: one deletes item 7002 and later ones find it,
// others create items and a later one still counts 5. In the expected texts error 12 answers a
// wrong number of arguments, 14 a number in place of an object, 21 an object of the wrong class,
// 17 a null or array in place of text, and 19 text that is not a number. Refusal comes first:
// applyTemplate(1) gives the viewer false, not error 14.
const TargetCase s_targetCases[] = {
    // templates
    {"applyTemplate", ScriptUser::OPERATOR, L"return $object->applyTemplate($other) .. $object->templates[0]->name;", L"truebase",
     L"Template base ["},
    {"applyTemplate of a node", ScriptUser::NONE, L"return $object->applyTemplate($object);", L"error 21", nullptr},
    {"applyTemplate of a number", ScriptUser::NONE, L"return $object->applyTemplate(1);", L"error 14", nullptr},
    {"applyTemplate refused before the argument", ScriptUser::VIEWER, L"return $object->applyTemplate(1);", L"false", nullptr},
    {"removeTemplate", ScriptUser::OPERATOR, L"return $object->removeTemplate($other) .. $object->templates->size;", L"0",
     L"removed from Node switch ["},
    {"removeTemplate of a number", ScriptUser::NONE, L"return $object->removeTemplate(1);", L"error 14", nullptr},
    {"removeTemplate refused", ScriptUser::VIEWER, L"return $object->removeTemplate($other);", L"false", nullptr},
    // createDCI
    {"createDCI", ScriptUser::OPERATOR,
     L"d = $object->createDCI('PUSH', 'load', 'Load', 'int32'); return d->name .. d->origin .. d->dataType .. d->pollingScheduleType;",
     L"load400", L"DCI \"load\" ["},
    {"createDCI by codes with interval", ScriptUser::NONE,
     L"d = $object->createDCI(1, 'a', 'A', 5, '60'); return d->origin .. d->dataType .. d->pollingScheduleType;", L"151", nullptr},
    {"createDCI interval 0 and null", ScriptUser::NONE,
     L"return $object->createDCI(1, 'a', 'A', 0, '0')->pollingScheduleType .. $object->createDCI(1, 'b', 'B', 0, "
     L"null)->pollingScheduleType;",
     L"00", nullptr},
    {"createDCI 3 arguments", ScriptUser::NONE, L"return $object->createDCI(1, 'a', 'A');", L"error 12", nullptr},
    {"createDCI 7 arguments", ScriptUser::NONE, L"return $object->createDCI(1, 'a', 'A', 0, 60, 30, 1);", L"error 12", nullptr},
    {"createDCI array interval", ScriptUser::NONE, L"return $object->createDCI(1, 'a', 'A', 0, [60]);", L"error 17", nullptr},
    {"createDCI null name", ScriptUser::NONE, L"return $object->createDCI(1, null, 'A', 0);", L"error 17", nullptr},
    {"createDCI origin otlp", ScriptUser::NONE, L"return $object->createDCI('otlp', 'a', 'A', 0) .. $object->findAllDCIs()->size;", L"5",
     nullptr},
    {"createDCI origin 13", ScriptUser::NONE, L"return $object->createDCI(13, 'a', 'A', 0);", L"null", nullptr},
    {"createDCI unknown data type", ScriptUser::NONE, L"return $object->createDCI(1, 'a', 'A', 'int33');", L"null", nullptr},
    {"createDCI data type 9", ScriptUser::NONE, L"return $object->createDCI(1, 'a', 'A', 9);", L"null", nullptr},
    {"createDCI refused", ScriptUser::VIEWER, L"return $object->createDCI(1, 'a', 'A', 0);", L"null", nullptr},
    // deleteDCI
    {"deleteDCI", ScriptUser::OPERATOR, L"return $object->deleteDCI(7002) .. ($object->findDCIById(7002) == null);", L"truetrue",
     L"DCI \"agent.cpu\" [7002] deleted from object switch by script"},
    {"deleteDCI of an inherited item", ScriptUser::NONE, L"return $object->deleteDCI(7004) .. $object->findDCIById(7004)->id;",
     L"false7004", nullptr},
    {"deleteDCI of text", ScriptUser::NONE, L"return $object->deleteDCI('x');", L"error 19", nullptr},
    {"deleteDCI of none", ScriptUser::NONE, L"return $object->deleteDCI(1);", L"false", nullptr},
    {"deleteDCI refused", ScriptUser::VIEWER, L"return $object->deleteDCI(7002);", L"false", nullptr},
    // lookups
    {"findAllDCIs", ScriptUser::NONE, L"return $object->findAllDCIs()->size;", L"5", nullptr},
    {"findAllDCIs by patterns", ScriptUser::NONE, L"return $object->findAllDCIs('AGENT.*', null, 'cpu*')[0]->id;", L"7002", nullptr},
    {"findAllDCIs by related object", ScriptUser::NONE, L"return $object->findAllDCIs(null, null, null, $object)[0]->id;", L"7001",
     nullptr},
    {"findAllDCIs string object", ScriptUser::NONE, L"return $object->findAllDCIs(null, null, null, 'x');", L"error 19", nullptr},
    {"findAllDCIs array pattern", ScriptUser::NONE, L"return $object->findAllDCIs([1]);", L"error 17", nullptr},
    {"findAllDCIs 5 arguments", ScriptUser::NONE, L"return $object->findAllDCIs(null, null, null, null, null);", L"error 12", nullptr},
    {"findDCIById", ScriptUser::NONE, L"return $object->findDCIById(7001)->name;", L"load", nullptr},
    {"findDCIById text", ScriptUser::NONE, L"return $object->findDCIById('x');", L"error 19", nullptr},
    {"findDCIByName", ScriptUser::NONE, L"return $object->findDCIByName('agent.cpu')->id;", L"7002", nullptr},
    {"findDCIByDescription", ScriptUser::NONE, L"return $object->findDCIByDescription('Interfaces')->id;", L"7003", nullptr},
    {"findDCIByTag", ScriptUser::NONE, L"return $object->findDCIByTag('cpu-total')->id;", L"7002", nullptr},
    {"findDCIByTagPattern", ScriptUser::NONE, L"return $object->findDCIByTagPattern('cpu*')->id;", L"7002", nullptr},
    {"findDCIByName null", ScriptUser::NONE, L"return $object->findDCIByName(null);", L"error 17", nullptr},
    // internal metrics
    {"readInternalParameter", ScriptUser::NONE, L"return $object->readInternalParameter('Dummy');", L"0", nullptr},
    {"readInternalParameter unknown", ScriptUser::NONE, L"return $object->readInternalParameter('No.Such.Metric');", L"null", nullptr},
    {"readInternalParameter null", ScriptUser::NONE, L"return $object->readInternalParameter(null);", L"error 17", nullptr},
    // pushDCIData
    {"pushDCIData", ScriptUser::OPERATOR, L"return $object->pushDCIData(7001, 42);", L"true", nullptr},
    {"pushDCIData at a time", ScriptUser::NONE, L"return $object->pushDCIData(7001, '42', 1700000000000);", L"true", nullptr},
    {"pushDCIData twice at one time", ScriptUser::NONE,
     L"return $object->pushDCIData(7001, 1, 1700000000000) .. $object->pushDCIData(7001, 2, 1700000000000);", L"truefalse", nullptr},
    {"pushDCIData twice now", ScriptUser::NONE, L"return $object->pushDCIData(7001, 1) .. $object->pushDCIData(7001, 2);", L"truetrue",
     nullptr},
    {"pushDCIData into an agent item", ScriptUser::NONE, L"return $object->pushDCIData(7002, 1);", L"false", nullptr},
    {"pushDCIData into a table", ScriptUser::NONE, L"return $object->pushDCIData(7003, 1);", L"false", nullptr},
    {"pushDCIData 1 argument", ScriptUser::NONE, L"return $object->pushDCIData(7001);", L"error 12", nullptr},
    {"pushDCIData text id", ScriptUser::NONE, L"return $object->pushDCIData('x', 1);", L"error 19", nullptr},
    {"pushDCIData string time", ScriptUser::NONE, L"return $object->pushDCIData(7001, 1, 'now');", L"error 19", nullptr},
    {"pushDCIData refused", ScriptUser::VIEWER, L"return $object->pushDCIData(7001, 1);", L"false", nullptr},
};

// Adds the template and the five items to the node of the inherited tree. The item ids are fixed,
// so the scripts can write them as plain numbers.
class DCTargetScriptTest : public NetObjScriptTest
{
 protected:
   void SetUp() override
   {
      // Must come first: it makes the node and the users to which everything below is attached.
      NetObjScriptTest::SetUp();
      base = Insert(std::make_shared<Template>(L"base"));
      base->setUserAccess(s_operator, UINT64_MAX);
      // The viewer can read the template but not change it, so the refusal rows show that reading
      // is not enough.
      base->setUserAccess(s_viewer, OBJECT_ACCESS_READ);
      // Makes the template one of the node's own, so removeTemplate has something to take away and
      // leaves a list of size 0.
      ASSERT_TRUE(NetObj::linkObjects(base, node));
      auto push = NewItem(PUSH_ITEM, L"load", DCI_ORIGIN_PUSH);
      // The related object is the node itself. No other item has one, so the search by related
      // object must return 7001 first.
      push->setRelatedObject(node->getId());
      auto agent = NewItem(AGENT_ITEM, L"agent.cpu", DCI_ORIGIN_AGENT);
      agent->setUserTag(L"cpu-total");
      auto inherited = NewItem(INHERITED_ITEM, L"inherited", DCI_ORIGIN_AGENT);
      // Needs the template's id, so the template has to be inserted before the items are built.
      inherited->setTemplateId(base->getId(), 1);
      auto hidden = NewItem(PRIVATE_ITEM, L"private", DCI_ORIGIN_PUSH);
      IntegerArray<uint32_t> operatorOnly;
      operatorOnly.add(s_operator);
      // The list restricts this one item, whatever rights a user has on the node.
      hidden->setAccessList(operatorOnly);
      for (DCObject *item : {static_cast<DCObject *>(push), static_cast<DCObject *>(agent), static_cast<DCObject *>(inherited),
                             static_cast<DCObject *>(hidden)})
         ASSERT_TRUE(node->addDCObject(item, false, false));
      ASSERT_TRUE(node->addDCObject(new DCTable(TABLE_ITEM, L"interfaces", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, node, L"Interfaces"),
                                    false, false));
   }

   // Builds an item with the default schedule and retention. The caller sets its tag, template or
   // access list and then hands the raw pointer to the node with addDCObject; the test itself
   // never deletes it.
   DCItem *NewItem(uint32_t id, const wchar_t *name, int origin)
   {
      return new DCItem(id, name, origin, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node);
   }

   std::shared_ptr<Template> base;
};
} // namespace

TEST_F(DCTargetScriptTest, EveryMethodChecksItsArgumentsAndRightsAndAuditsItsChange)
{
   // The lambda reads node and base when it is called, not when the case is prepared, so it works
   // on whatever objects SetUp made last. The template goes in as $other for each row, used or
   // not.
   for (const TargetCase &c : s_targetCases)
      CheckCase(
          c.what, c.user, [&] { return Run(c.source, node, c.user, base); }, c.expected, c.audit);
}

// Each switch is called with four arguments and checked three ways: the returned null, the flag
// bit and the audit text.
TEST_F(DCTargetScriptTest, SwitchesClearTheirDisabledBitOnTrueAndSetItOtherwise)
{
   struct SwitchCase
   {
      const wchar_t *method;
      uint32_t bit;
      // False for a bit that means "disabled", which enabling clears. enablePrimaryIPPing is the
      // one row whose bit means "enabled", so true sets it.
      bool setOnTrue;
   };
   const SwitchCase switches[] = {
       {L"enableStatusPolling", 0x1, false},
       {L"enableConfigurationPolling", 0x2, false},
       {L"enableDataCollection", 0x4, false},
       {L"enable8021xStatusPolling", 0x20000000, false},
       {L"enableAgent", 0x00100000, false},
       {L"enableDiscoveryPolling", 0x00020000, false},
       {L"enableEtherNetIP", 0x08000000, false},
       {L"enableIcmp", 0x00200000, false},
       {L"enableModbusTcp", 0x80000000, false},
       {L"enableNetconf", 0x00002000, false},
       {L"enablePrimaryIPPing", 0x04000000, true},
       {L"enableRoutingTablePolling", 0x00800000, false},
       {L"enableSmclpPropertyPolling", 0x00004000, false},
       {L"enableSnmp", 0x00080000, false},
       {L"enableSsh", 0x40000000, false},
       {L"enableTopologyPolling", 0x00040000, false},
       {L"enableVnc", 0x00008000, false},
       {L"enableWinPerfCountersCache", 0x10000000, false},
   };
   // The order makes the expected bit flip at every step: false, true, null as false, 1 as true. A
   // method that ignored its argument or did nothing would therefore fail at the next step.
   const std::pair<const wchar_t *, bool> arguments[] = {{L"false", false}, {L"true", true}, {L"null", false}, {L"1", true}};
   for (const SwitchCase &s : switches)
      for (const auto &[argument, isTrue] : arguments)
      {
         // Made anew for each call, because true and 1 expect the same audit text and the record
         // of the first could otherwise answer for the second.
         AuditRecorder audit;
         std::wstring source = std::wstring(L"return $object->") + s.method + L"(" + argument + L");";
         EXPECT_EQ(Run(source.c_str(), node, ScriptUser::OPERATOR), L"null") << source;
         // For enableSnmp(true) the comparison is true == false, so the bit must be clear; for
         // enablePrimaryIPPing(true) it is true == true, so the bit must be set.
         EXPECT_EQ((node->getFlags() & s.bit) != 0, isTrue == s.setOnTrue) << source;
         // The record names the value the method understood, not the one written: enableSnmp(null)
         // is logged as enableSnmp(false).
         std::wstring text =
             std::wstring(L"Object switch modified by script (") + s.method + L"(" + (isTrue ? L"true" : L"false") + L") called)";
         EXPECT_TRUE(audit.contains(text.c_str())) << source << "\n" << audit.dump();
      }
   // The last argument of the loop was 1, so the status polling bit 0x1 is clear now. If the
   // viewer's call with false went through, it would set the bit and the flags would differ from
   // this copy.
   uint32_t before = node->getFlags();
   EXPECT_EQ(Run(L"return $object->enableStatusPolling(false);", node, ScriptUser::VIEWER), L"false");
   EXPECT_EQ(Run(L"return $object->enableDataCollection(1, 2);", node), L"error 12");
   EXPECT_EQ(node->getFlags(), before);
}

TEST_F(DCTargetScriptTest, ApplyTemplateRefusesASecondTemplateOfOneExclusionGroup)
{
   // SetUp has already applied "base". It has to go first, so that "linux" is the only template on
   // the node when the script asks for the second.
   NetObj::unlinkObjects(base, node);
   auto applied = Insert(std::make_shared<Template>(L"linux"));
   applied->setExclusionGroup(L"os");
   base->setExclusionGroup(L"os");
   // Linked directly and not through the script method, so the only call under test is the one
   // that must be refused.
   ASSERT_TRUE(NetObj::linkObjects(applied, node));
   LogCapture log(4);
   // No user is involved, so false can only come from the exclusion group and not from missing
   // rights. The log then names the template already in the way.
   EXPECT_EQ(Run(L"return $object->applyTemplate($other);", node, ScriptUser::NONE, base), L"false");
   EXPECT_TRUE(log.contains(L"template \"linux\""));
   EXPECT_FALSE(base->isDirectChild(node->getId()));
}

// One script makes four calls and joins their answers with spaces, so a single text shows what
// each user can see and push.
TEST_F(DCTargetScriptTest, LookupsAndPushesRunAsTheScriptsUser)
{
   const struct
   {
      ScriptUser user;
      // For the viewer the private item is missing from the count, its lookup gives null, which
      // leaves nothing between two spaces, and the push into it fails, while the push into 7001
      // succeeds.
      const wchar_t *expected;
   } cases[] = {
       {ScriptUser::NONE, L"5 7005 true true"},
       {ScriptUser::OPERATOR, L"5 7005 true true"},
       {ScriptUser::VIEWER, L"4  false true"},
   };
   // With the push right on the node granted, the viewer's failed push into 7005 can only come
   // from that item's access list. Without this right the push into 7001 would fail as well, as
   // the "pushDCIData refused" row shows.
   node->setUserAccess(s_viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_PUSH_DATA);
   // The three users push into the same items one after another. No time is given, so a later push
   // is not turned down as a repeat of an earlier one.
   for (const auto &c : cases)
      EXPECT_EQ(Run(L"return $object->findAllDCIs()->size .. ' ' .. $object->findDCIById(7005)?.id .. ' ' .. "
                    L"$object->pushDCIData(7005, 1) .. ' ' .. $object->pushDCIData(7001, 1);",
                    node, c.user),
                c.expected);
}
