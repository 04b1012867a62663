// The rules every server script class keeps, over the class registry and the
// classes built beside the code that uses them: the class-name chain under
// the registered parent, the attribute probe listing the class's own names
// and every ancestor's, parent attributes answered by the parent whatever the
// child defines, and the method table's errors before any handler runs.
#include "lookup-tree.h"
#include "object-script-run.h"

#include <ovcore-business-asset.h>
#include <ovcore-business-observationpoint.h>
#include <ovcore-business-service.h>
#include <ovcore-business-trafficobserver.h>
#include <ovcore-business-powerdomain.h>
#include <ovcore-business-rack.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-chassis.h>
#include <ovcore-classes-circuit.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-collector.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-interface.h>
#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-networkmap.h>
#include <ovcore-classes-resource.h>
#include <ovcore-classes-sensor.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-classes-zone.h>
#include <ovcore-nodes-node.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-env-userdb.h>
#include <ovcore-script-objects-class-registry.h>
#include <ovcore-security-users.h>
#include <ovrcc.h>
#include <ovsl-errors.h>
#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Classes built by the same rules outside the registry, each beside the code
// that hands out its objects.
const wchar_t *const UNREGISTERED_CLASSES[] = {L"DiscoveredNode", L"DiscoveredInterface", L"LDAPObject"};

// A class paired with its direct parent, the unit that the rule tests loop over. The pointers
// refer to class instances held elsewhere, so copying or dropping this record frees nothing. The
// parent is null if ParentOf finds none, and the tests check for that.
struct ClassUnderTest
{
   std::wstring name;
   OVSL_Class *instance;
   OVSL_Class *parent;
};

// Searches all classes known to the language by exact, case-sensitive name and gives null if there
// is none. ParentOf uses it for server classes too, so it relies on those being listed there as
// well.
OVSL_Class *LanguageClass(const wchar_t *name)
{
   for (int i = 0; i < OVSLGetClassCount(); i++)
      if (!wcscmp(OVSLGetClass(i)->getName(), name))
         return OVSLGetClass(i);
   return nullptr;
}

// The class names run from "Object" down to the class itself, so the last but one is the direct
// parent. For the names Object, UserDBObject, User the size is 3 and index 1 gives UserDBObject. A
// class with a single name has no parent and gives null, which is what ends the climb in
// ExpectAncestorsAnswer. "Object" is answered by the global base class without a lookup.
OVSL_Class *ParentOf(const OVSL_Class *instance)
{
   const StringList &names = instance->getClassNames();
   if (names.size() < 2)
      return nullptr;
   const wchar_t *parent = names.get(names.size() - 2);
   return !wcscmp(parent, L"Object") ? &g_ovslBaseClass : LanguageClass(parent);
}

// Every built class of the registry, then the unregistered ones.
std::vector<ClassUnderTest> BuiltClasses()
{
   std::vector<ClassUnderTest> classes;
   // A registry row may have no instance; such rows are left out here, so a class that a test
   // expects by name fails as not built.
   for (const ServerScriptClass &entry : GetServerScriptClasses())
      if (entry.instance != nullptr)
         classes.push_back(ClassUnderTest{entry.name, entry.instance, ParentOf(entry.instance)});
   for (const wchar_t *name : UNREGISTERED_CLASSES)
   {
      OVSL_Class *instance = LanguageClass(name);
      // The ASSERT macros return without a value and cannot be used in a function that returns
      // one, so a missing class is recorded as a failure and then skipped by the test for null.
      EXPECT_NE(instance, nullptr) << name;
      if (instance != nullptr)
         classes.push_back(ClassUnderTest{name, instance, ParentOf(instance)});
   }
   return classes;
}

bool Lists(const StringSet &names, const wchar_t *name)
{
   return names.contains(name);
}

// Puts all names in one line for failure messages, so that a missing attribute can be compared
// with what the class does list.
std::wstring Joined(const StringSet &names)
{
   std::wstring text;
   for (const wchar_t *name : names)
      text.append(name).append(L" ");
   return text;
}

// A value's type and, for a scalar, its text: objects and containers are new
// on every read and compare by type alone.
std::wstring Describe(OVSL_Value *value)
{
   // A missing value gets a text of its own, so two classes that both give no answer compare as
   // equal, while one answer against none is a mismatch.
   if (value == nullptr)
      return L"(no value)";
   // The type name is a narrow string and is widened character by character, which is enough for
   // plain ASCII names.
   std::wstring text = std::wstring(value->getTypeName(), value->getTypeName() + strlen(value->getTypeName()));
   if (value->isString())
      text.append(L" ").append(value->getValueAsCString());
   return text;
}
} // namespace

TEST(ScriptClassRegistry, BuiltClassesChainUpToObjectThroughTheirRegisteredParents)
{
   const std::vector<ServerScriptClass> &registry = GetServerScriptClasses();
   // The size is pinned, so adding or removing a registry row fails here until the number is
   // changed with it.
   ASSERT_EQ(registry.size(), 65u);
   for (const ServerScriptClass &entry : registry)
   {
      if (entry.instance == nullptr)
         continue;
      EXPECT_STREQ(entry.instance->getName(), entry.name);
      EXPECT_EQ(FindServerScriptClass(entry.name), entry.instance);
      // The chain the registry gives, from the class up to "Object".
      std::vector<std::wstring> chain;
      // Climbs by name from the class through each row's parent. Inserting at the front turns the
      // climb into root-first order, the order in which getClassNames lists its names; "Object"
      // ends the loop and is put in front afterwards. For User under UserDBObject the chain grows
      // from User, to UserDBObject User, to Object UserDBObject User.
      for (const wchar_t *name = entry.name; wcscmp(name, L"Object") != 0;)
      {
         chain.insert(chain.begin(), name);
         auto row = std::find_if(registry.begin(), registry.end(), [name](const ServerScriptClass &r) { return !wcscmp(r.name, name); });
         // This has to stop the test, because the next step reads the parent through the iterator,
         // which is not allowed at the end of the registry.
         ASSERT_NE(row, registry.end()) << entry.name << ": parent " << name << " is not registered";
         name = row->parent;
      }
      chain.insert(chain.begin(), L"Object");
      const StringList &names = entry.instance->getClassNames();
      // Equal lengths are required before the loop below uses the same index on both lists.
      ASSERT_EQ(static_cast<size_t>(names.size()), chain.size()) << entry.name;
      for (size_t i = 0; i < chain.size(); i++)
      {
         // The right side is a std::wstring, so the comparison is by content and not by pointer.
         EXPECT_EQ(names.get(static_cast<int>(i)), chain[i]) << entry.name;
         EXPECT_TRUE(entry.instance->isInstanceOf(chain[i].c_str())) << entry.name << " is a " << chain[i];
      }
   }
   EXPECT_EQ(FindServerScriptClass(L"Table"), nullptr) << "the language's own classes are not the server's";
   EXPECT_EQ(FindServerScriptClass(L"NoSuchClass"), nullptr);
}

TEST(ScriptClassRules, ProbeListsEveryAncestorsAttributesBesideTheClassOwn)
{
   // One attribute of each class's own, which its parent does not answer.
   static const struct
   {
      const wchar_t *className;
      const wchar_t *attribute;
   } ownAttributes[] = {
       {L"AIOperator", L"memento"},
       {L"Alarm", L"ackBy"},
       {L"AlarmComment", L"changeTime"},
       {L"Asset", L"componentSerial"},
       {L"Circuit", L"isAutoBindEnabled"},
       {L"Cluster", L"zoneUIN"},
       {L"Collector", L"autoBindScript"},
       {L"Container", L"isAutoUnbindEnabled"},
       {L"CoolingZone", L"zoneTypeName"},
       {L"Facility", L"providerId"},
       {L"PowerDomain", L"feedTag"},
       {L"Rack", L"topBottomNumbering"},
       {L"Room", L"outline"},
       {L"ClientSession", L"clientInfo"},
       {L"DataPoint", L"timestamp"},
       {L"DCI", L"activeThresholdSeverity"},
       {L"DataCollectionTarget", L"templates"},
       {L"DowntimeInfo", L"object"},
       {L"Event", L"code"},
       {L"HardwareComponent", L"capacity"},
       {L"Interface", L"expectedState"},
       {L"LinkDataSource", L"dciId"},
       {L"MaintenanceJournalRecord", L"authorId"},
       {L"NETCONFSession", L"lastErrorMessage"},
       {L"NetObj", L"name"},
       {L"NetworkMap", L"backgroundColor"},
       {L"NetworkMapLink", L"colorSource"},
       {L"NetworkPathCheckResult", L"description"},
       {L"NetworkPath", L"hopCount"},
       {L"NetworkPathElement", L"ifIndex"},
       {L"Node", L"agentCertificateFingerprint"},
       {L"NodeDependency", L"id"},
       {L"OSPFArea", L"areaBorderRouterCount"},
       {L"OSPFNeighbor", L"areaId"},
       {L"ScoredDciValue", L"score"},
       {L"SNMPTransport", L"snmpVersion"},
       {L"SNMPVarBind", L"name"},
       {L"SoftwarePackage", L"changeCode"},
       {L"SSHSession", L"connected"},
       {L"Subnet", L"ipNetMask"},
       {L"Tunnel", L"hostname"},
       {L"UserDBObject", L"systemRights"},
       {L"User", L"fullName"},
       {L"UserGroup", L"memberCount"},
       {L"VLAN", L"id"},
       {L"WebService", L"description"},
       {L"WebServiceResponse", L"agentErrorCode"},
       {L"WirelessDomain", L"apCountUp"},
       {L"WirelessStation", L"accessPointId"},
       {L"Zone", L"proxyNodes"},
       {L"DiscoveredNode", L"agentVersion"},
       {L"DiscoveredInterface", L"alias"},
       {L"LDAPObject", L"description"},
   };
   std::vector<ClassUnderTest> classes = BuiltClasses();
   for (const auto &row : ownAttributes)
   {
      auto tested = std::find_if(classes.begin(), classes.end(), [&row](const ClassUnderTest &c) { return c.name == row.className; });
      // Stops the test when a class in the table was not built, since the checks below go through
      // the iterator.
      ASSERT_NE(tested, classes.end()) << row.className << " is not built";
      EXPECT_TRUE(Lists(tested->instance->scanAttributes(), row.attribute))
          << row.className << " does not list " << row.attribute << ": " << Joined(tested->instance->scanAttributes());
      // The other half of the rule: a name that the parent lists too would prove nothing about the
      // class's own part of the probe.
      EXPECT_FALSE(Lists(tested->parent->scanAttributes(), row.attribute)) << row.className << "'s parent lists " << row.attribute;
   }
   // Comparing with the direct parent is enough where that parent is itself in the list, because
   // it then gets the same check against its own parent and the names carry down step by step.
   for (const ClassUnderTest &tested : classes)
   {
      ASSERT_NE(tested.parent, nullptr) << tested.name;
      const StringSet &own = tested.instance->scanAttributes();
      const StringSet &inherited = tested.parent->scanAttributes();
      EXPECT_TRUE(Lists(own, L"__class")) << tested.name;
      for (const wchar_t *name : inherited)
         EXPECT_TRUE(Lists(own, name)) << tested.name << " does not list its parent's " << name;
   }
}

namespace
{
// Supplies one VM for creating and releasing values and empties the object store after each test.
// TearDown runs before the fixture's members are destroyed, so the store is cleared while the VM
// still exists.
class ScriptClassParentFirst : public testing::Test
{
 protected:
   void TearDown() override { ResetObjectStore(); }

   // Every attribute that an ancestor of the object's class lists, read
   // through each class of the chain on the object's own data, gives what
   // the ancestor gives.
   void ExpectAncestorsAnswer(OVSL_Value *value)
   {
      ASSERT_NE(value->getValueAsObject(), nullptr);
      OVSL_Object *object = value->getValueAsObject();
      // Takes neighbouring pairs up the chain. For a User object under UserDBObject these are User
      // with UserDBObject, then UserDBObject with Object; the base class has no parent and ends
      // the loop.
      for (OVSL_Class *child = object->getClass(), *parent = ParentOf(child); parent != nullptr; child = parent, parent = ParentOf(parent))
      {
         // A temporary object of the class under test over the same native data. It is destroyed
         // at the end of each turn, while the data must stay valid for the next turn and for the
         // value passed in.
         OVSL_Object *asChild = m_vm.createObject(child, object->getData(), true);
         for (const wchar_t *name : parent->scanAttributes())
         {
            OVSL_Identifier attribute(name);
            // Both handlers are called directly on the same object, so a difference can come only
            // from the child answering a name that belongs to its parent. Going through the VM
            // would reach just the object's own class.
            OVSL_Value *fromChild = child->getAttr(asChild, attribute);
            OVSL_Value *fromParent = parent->getAttr(asChild, attribute);
            EXPECT_EQ(Describe(fromChild), Describe(fromParent))
                << object->getClass()->getName() << " as " << child->getName() << ": " << name;
            m_vm.releaseValue(fromChild);
            m_vm.releaseValue(fromParent);
         }
         OVSL_Object::destroy(asChild);
      }
      // The helper takes over the value, so callers pass a new one and do not use it afterwards.
      // The release waits until the loop is done because every temporary object above works on
      // this value's data.
      m_vm.releaseValue(value);
   }

   OVSL_VM m_vm{new OVSL_ServerEnv()};
};
} // namespace

TEST_F(ScriptClassParentFirst, MonitoredObjectsReadTheirAncestorsAttributesAsTheAncestorsDo)
{
   InetAddressList addresses;
   addresses.add(Address(L"10.80.0.1", 24));
   // The array holds a reference to each object for the whole test, so the native data outlives
   // the script values made from it.
   const std::shared_ptr<NetObj> objects[] = {
       Insert(std::make_shared<Node>(L"edge", Address(L"10.80.0.1"), 0)),
       Insert(std::make_shared<Interface>(addresses, 0, false)),
       Insert(std::make_shared<Subnet>(Address(L"10.80.0.0", 24), 0, false)),
       Insert(std::make_shared<Zone>(5, L"branch")),
       Insert(std::make_shared<NetworkMap>()),
       Insert(std::make_shared<Circuit>(L"uplink")),
       Insert(std::make_shared<WirelessDomain>(L"campus")),
       Insert(std::make_shared<AccessPoint>()),
       Insert(std::make_shared<Sensor>()),
       Insert(std::make_shared<MobileDevice>(L"phone", L"device-1")),
       Insert(std::make_shared<Chassis>()),
       Insert(std::make_shared<Facility>(L"plant")),
       Insert(std::make_shared<CoolingZone>(L"cold aisle")),
       Insert(std::make_shared<CloudDomain>()),
       Insert(std::make_shared<Resource>(L"vm")),
       Insert(std::make_shared<TrafficObserver>(L"flows", static_cast<json_t *>(nullptr))),
       Insert(std::make_shared<ObservationPoint>(L"span")),
       Insert(std::make_shared<BusinessService>(L"mail")),
       Insert(std::make_shared<Asset>(L"server")),
       Insert(std::make_shared<Container>(L"row")),
       Insert(std::make_shared<Collector>(L"gather")),
       Insert(std::make_shared<Cluster>(L"pair", 0)),
       Insert(std::make_shared<Rack>(L"r1", 0, 0, 0)),
       Insert(std::make_shared<Room>(L"hall", nullptr)),
       Insert(std::make_shared<PowerDomain>(L"ups", nullptr)),
   };
   // Each object gets a new script value, which the helper releases before the next one is made.
   for (const std::shared_ptr<NetObj> &object : objects)
      ExpectAncestorsAnswer(object->createOVSLObject(&m_vm));
}

TEST_F(ScriptClassParentFirst, UsersAndGroupsReadTheirCommonAttributesAsUserDatabaseObjects)
{
   uint32_t userId = 0, groupId = 0;
   ASSERT_EQ(CreateNewUser(L"class-rules-user", false, &userId), static_cast<uint32_t>(RCC_SUCCESS));
   ASSERT_EQ(CreateNewUser(L"class-rules-group", true, &groupId), static_cast<uint32_t>(RCC_SUCCESS));
   OVSL_Value *user = GetUserDBObjectForOVSL(userId, &m_vm);
   OVSL_Value *group = GetUserDBObjectForOVSL(groupId, &m_vm);
   // Both values must match the common parent's name before their attributes are compared. The
   // next check names the exact classes, which shows that isObject accepts an ancestor's name as
   // well as the class's own.
   ASSERT_TRUE(user->isObject(L"UserDBObject") && group->isObject(L"UserDBObject"));
   EXPECT_TRUE(user->isObject(L"User") && group->isObject(L"UserGroup"));
   ExpectAncestorsAnswer(user);
   ExpectAncestorsAnswer(group);
}

TEST(ScriptClassRules, MethodTableRefusesUnknownNamesAndWrongCountsBeforeAnyHandler)
{
   OVSL_VM vm(new OVSL_ServerEnv());
   // Ten values are shared by all the calls below. They are real values, so a call is refused for
   // its count and not for an empty argument slot.
   OVSL_Value *arguments[] = {vm.createValue(), vm.createValue(), vm.createValue(), vm.createValue(), vm.createValue(),
                              vm.createValue(), vm.createValue(), vm.createValue(), vm.createValue(), vm.createValue()};
   const int available = static_cast<int>(sizeof(arguments) / sizeof(arguments[0]));
   for (const ClassUnderTest &tested : BuiltClasses())
   {
      // No native data: a handler that ran would have nothing to work on.
      OVSL_Object *object = vm.createObject(tested.instance, nullptr, true);
      OVSL_Value *result = nullptr;
      // An unknown name is tried with no arguments, so the error can only be about the name.
      EXPECT_EQ(tested.instance->callMethod(OVSL_Identifier("noSuchMethod"), object, 0, arguments, &result, &vm), OVSL_ERR_NO_SUCH_METHOD)
          << tested.name;
      for (const auto &[name, method] : tested.instance->getMethods())
      {
         // A negative argc is not a fixed count, so there is no count to exceed. The upper test
         // keeps the call within the array: argc 9 is tried with 10 arguments, while argc 10 would
         // need 11 and is skipped.
         if ((method.argc < 0) || (method.argc + 1 > available))
            continue;
         // One argument too many is passed, so a method declared with 0 gets 1 and one declared
         // with 2 gets 3. Too few arguments are tried in ScriptsSeeTheMethodTableErrors.
         EXPECT_EQ(tested.instance->callMethod(name, object, method.argc + 1, arguments, &result, &vm), OVSL_ERR_INVALID_ARGUMENT_COUNT)
             << tested.name << "::" << name.value;
      }
      // The result starts as null for each class and is not reset between calls, so one check
      // after the loop covers all the refused calls.
      EXPECT_EQ(result, nullptr) << tested.name << ": a refused call stores no result";
      OVSL_Object::destroy(object);
   }
   // The arguments are used again for each class and method, so they are released only after the
   // last call.
   for (OVSL_Value *argument : arguments)
      vm.releaseValue(argument);
}

TEST_F(ScriptClassParentFirst, ScriptsSeeTheMethodTableErrors)
{
   auto node = Insert(std::make_shared<Node>(L"edge", Address(L"10.80.0.1"), 0));
   // The same refusals as seen from a running script, with the outcome given as text. rename() has
   // too few arguments and setAlias('a', 'b') too many, and both end in error 12. An unknown
   // attribute is error 15 with the plain arrow but null with ?., so the second form lets a script
   // go on.
   static const struct
   {
      const wchar_t *source;
      const wchar_t *expected;
   } cases[] = {
       {L"return $object->noSuchMethod();", L"error 30"},     {L"return $object->rename();", L"error 12"},
       {L"return $object->setAlias('a', 'b');", L"error 12"}, {L"return $object->noSuchAttribute;", L"error 15"},
       {L"return $object?.noSuchAttribute;", L"null"},        {L"return $object->__class->name;", L"Node"},
   };
   for (const auto &row : cases)
      EXPECT_EQ(RunObjectScript(row.source, node, nullptr), row.expected) << row.source;
}

TEST_F(ScriptClassParentFirst, CopiesShareTheMonitoredObjectAndTheLastOneReleasesIt)
{
   auto node = Insert(std::make_shared<Node>(L"edge", Address(L"10.80.0.1"), 0));
   // The store and this test already hold references, so the checks below compare with this
   // starting count and not with a fixed number.
   long held = node.use_count();
   OVSL_Value *value = node->createOVSLObject(&m_vm);
   OVSL_Object *first = value->getValueAsObject();
   OVSL_Object *second = first->copy();
   // A copy is a second script object over the same data pointer, with the holders counted beside
   // it. The count goes from held to held + 1 when the value is made, stays there through the copy
   // and the first release, and returns to held with the second.
   EXPECT_EQ(second->getData(), first->getData());
   EXPECT_EQ(second->getDataHolders(), 2);
   EXPECT_EQ(node.use_count(), held + 1) << "one reference for every copy";
   m_vm.releaseValue(value);
   EXPECT_EQ(node.use_count(), held + 1) << "the copy still holds it";
   // The copy was never put into a value, so it is destroyed directly and not through the VM. As
   // the last holder it gives back the one reference to the node.
   OVSL_Object::destroy(second);
   EXPECT_EQ(node.use_count(), held);
}
