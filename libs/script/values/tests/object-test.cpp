// Script classes and objects: built-in methods, the meta-class, attribute
// scans, attribute tables, JSON and text forms, and data shared between
// object copies.
#include "value-test-helpers.h"
#include <jansson.h>
#include <thread>

namespace
{
// Points have attributes "x" (the int stored as data) and "origin" (a new
// point), and a method "scale".
class PointClass : public OVSL_Class
{
 public:
   // Running total of onObjectDelete calls. s_pointClass lives through the whole test run, so
   // tests compare this with a value read beforehand instead of with zero.
   int deleted = 0;

   PointClass()
   {
      setName(L"Point");
      // The 1 is the argument count a call is checked against: invoking scale without an argument
      // gives error 12, which lets Scale read argv[0] without testing argc.
      m_methods.emplace(OVSL_Identifier("scale"), OVSL_ExtMethod{Scale, 1});
   }

   // The data pointer holds the number itself, not an address: an object created with 7 and called
   // with 3 gives 7 * 3 = 21. The new value goes to the caller, who releases it, and 0 reports
   // success.
   static int Scale(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
   {
      *result = vm->createValue(static_cast<int32_t>(reinterpret_cast<intptr_t>(object->getData()) * argv[0]->getValueAsInt32()));
      return 0;
   }

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override
   {
      // The base class answers first, which is how "__class" gets its value although nothing below
      // handles it.
      OVSL_Value *value = OVSL_Class::getAttr(object, name);
      if (value != nullptr)
         return value;
      // A name starting with '?' is a request to declare the attributes. It registers the names
      // and answers nullptr, so an attribute added below must be registered here too or a scan
      // will miss it.
      if (name.value[0] == '?')
      {
         registerAttribute("x");
         registerAttribute("origin");
         return nullptr;
      }
      if (!strcmp(name.value, "x"))
         return object->vm()->createValue(static_cast<int32_t>(reinterpret_cast<intptr_t>(object->getData())));
      // The new point has null data, so its "x" is 0. It has an "origin" of its own in turn, a
      // chain without end that a reader has to cut off at some depth.
      if (!strcmp(name.value, "origin"))
         return object->vm()->createObjectValue(this, nullptr);
      return nullptr;
   }

   void onObjectDelete(OVSL_Object *object) override { deleted++; }
};

PointClass s_pointClass;
} // namespace

// Gives each test a fresh VM and a point whose "x" is 7, while the class object behind the point
// is shared by the tests.
class ObjectTest : public ::testing::Test
{
 protected:
   OVSL_VM m_vm;
   // A test that releases the point itself must set this to nullptr, or TearDown would release it
   // a second time.
   OVSL_Value *m_point = nullptr;

   void SetUp() override { m_point = m_vm.createObjectValue(&s_pointClass, reinterpret_cast<void *>(intptr_t(7))); }
   void TearDown() override { m_vm.releaseValue(m_point); }

   OVSL_Object *point() { return m_point->getValueAsObject(); }

   // "error N" or the result's type and text.
   std::string call(OVSL_Object *object, const char *method, std::initializer_list<OVSL_Value *> arguments)
   {
      // Copied because the elements of an initializer_list are const, while callMethod takes a
      // pointer to modifiable ones.
      std::vector<OVSL_Value *> argv(arguments);
      OVSL_Value *result = nullptr;
      int rcc = object->getClass()->callMethod(OVSL_Identifier(method), object, static_cast<int>(argv.size()), argv.data(), &result, &m_vm);
      // The helper owns the arguments and releases them whether the call worked or not, so tests
      // can create them inline.
      for (OVSL_Value *value : argv)
         m_vm.releaseValue(value);
      if (rcc != 0)
         return "error " + std::to_string(rcc);
      std::string outcome = Describe(result);
      m_vm.releaseValue(result);
      return outcome;
   }
   OVSL_Value *text(const char *utf8) { return m_vm.createValue(utf8); }
};

TEST_F(ObjectTest, BuiltInMethodsReachAttributesAndMethodsByName)
{
   EXPECT_EQ(call(point(), "__get", {text("x")}), "int32:7");
   // An unknown attribute is a null value and not an error, unlike the unknown method below, which
   // gives error 30.
   EXPECT_EQ(call(point(), "__get", {text("nothing")}), "null:");
   EXPECT_EQ(call(point(), "__get", {m_vm.createValue(new OVSL_Array(&m_vm))}), "error 17");
   EXPECT_EQ(call(point(), "__get", {}), "error 12");
   // The first argument names the method and the rest are passed on: 7 * 3 = 21.
   EXPECT_EQ(call(point(), "__invoke", {text("scale"), m_vm.createValue(int32_t(3))}), "int32:21");
   EXPECT_EQ(call(point(), "__invoke", {}), "error 12");
   EXPECT_EQ(call(point(), "__invoke", {text("rotate")}), "error 30");
   // The name is present here, so the count that fails is that of scale, left with no argument.
   EXPECT_EQ(call(point(), "__invoke", {text("scale")}), "error 12");
   EXPECT_EQ(call(point(), "rotate", {}), "error 30");
}

TEST_F(ObjectTest, ClassAttributeDescribesTheClass)
{
   OVSL_Value *cls = s_pointClass.getAttr(point(), OVSL_Identifier("__class"));
   ASSERT_NE(cls, nullptr);
   EXPECT_TRUE(cls->isObject(L"Class"));
   struct
   {
      const char *attribute;
      const char *outcome;
   } cases[] = {{"name", "string:Point"}, {"hierarchy", "array:[Object, Point]"}};
   for (const auto &c : cases)
      EXPECT_EQ(call(cls->getValueAsObject(), "__get", {text(c.attribute)}), c.outcome);

   // Read as a set, since the order of the names is not part of the check.
   OVSL_Value *attributes = g_ovslMetaClass.getAttr(cls->getValueAsObject(), OVSL_Identifier("attributes"));
   StringSet names = attributes->getValueAsArray()->toStringSet();
   // "x" and "origin" come from the '?' request and "__class" from the base class.
   EXPECT_EQ(names.size(), 3);
   EXPECT_TRUE(names.contains(L"__class") && names.contains(L"x") && names.contains(L"origin"));
   OVSL_Value *methods = g_ovslMetaClass.getAttr(cls->getValueAsObject(), OVSL_Identifier("methods"));
   StringSet methodNames = methods->getValueAsArray()->toStringSet();
   EXPECT_EQ(methodNames.size(), 3);
   EXPECT_TRUE(methodNames.contains(L"scale") && methodNames.contains(L"__get") && methodNames.contains(L"__invoke"));
   m_vm.releaseValue(attributes);
   m_vm.releaseValue(methods);
   m_vm.releaseValue(cls);
}

TEST(ClassTest, ConcurrentScansFillTheAttributeSetOnce)
{
   // Static, so the threads can use it without a capture, and separate from s_pointClass, whose
   // set another test may already have filled. The four threads therefore compete for the first
   // scan.
   static PointClass cls;
   std::vector<std::thread> threads;
   for (int i = 0; i < 4; i++)
      threads.emplace_back([] { cls.scanAttributes(); });
   for (auto &thread : threads)
      thread.join();
   EXPECT_EQ(cls.scanAttributes().size(), 3);
}

namespace
{
// Two classes whose attribute tables have one type and size: rows out of
// name order, a name given twice (the first row answers) and the value of
// the data read.
class LetterTableClass : public OVSL_Class
{
   // Refers to the caller's table without copying it, so the table must outlive the class. Both
   // tables have this same type, so an index kept per type instead of per table would mix up their
   // rows.
   const OVSL_AttributeReader<int> (&m_table)[4];

 public:
   explicit LetterTableClass(const OVSL_AttributeReader<int> (&table)[4]) : m_table(table) {}
   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override
   {
      return getTableAttribute(object, name, m_table);
   }
};

OVSL_Value *Tagged(const int &data, OVSL_VM *vm, int tag)
{
   // The last digit tells which row answered: data 3 read by the row with tag 2 gives 32.
   return vm->createValue(static_cast<int32_t>(data * 10 + tag));
}

const OVSL_AttributeReader<int> s_firstTable[] = {
    {"zeta", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 1); }},
    {"alpha", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 2); }},
    {"mid", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 3); }},
    {"alpha", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 4); }},
};
// "zeta" is in both tables with different tags, 1 and 7, so an answer from the wrong table shows
// up as 31 instead of 37.
const OVSL_AttributeReader<int> s_secondTable[] = {
    {"b", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 5); }},
    {"a", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 6); }},
    {"zeta", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 7); }},
    {"a", [](const int &d, OVSL_VM *vm) { return Tagged(d, vm, 8); }},
};
} // namespace

TEST_F(ObjectTest, AttributeTablesAnswerByNameWithTheFirstRowOfAName)
{
   static LetterTableClass first(s_firstTable), second(s_secondTable);
   // Objects get the address of this variable, unlike points, which carry their number in the
   // pointer.
   static int data = 3;
   const struct
   {
      LetterTableClass *cls;
      const char *name;
      std::string expected;
   } cases[] = {
       {&first, "zeta", "int32:31"}, {&first, "alpha", "int32:32"}, {&first, "mid", "int32:33"},  {&first, "a", "null"},
       {&first, "zz", "null"},       {&second, "a", "int32:36"},    {&second, "b", "int32:35"},   {&second, "zeta", "int32:37"},
       {&second, "alpha", "null"},   {&first, "", "null"},
   };
   // The second pass repeats the lookups after both tables have been used, so answers must not
   // depend on which class was asked first.
   for (int pass = 0; pass < 2; pass++)
   {
      for (const auto &c : cases)
      {
         OVSL_Value *object = m_vm.createObjectValue(c.cls, &data);
         OVSL_Value *value = c.cls->getAttr(object->getValueAsObject(), OVSL_Identifier(c.name));
         // Plain "null" stands for a missing attribute, a nullptr. A null value would read
         // "null:", with the colon.
         EXPECT_EQ((value != nullptr) ? Describe(value) : "null", c.expected) << c.name;
         if (value != nullptr)
            m_vm.releaseValue(value);
         m_vm.releaseValue(object);
      }
   }
}

TEST_F(ObjectTest, ProbeThroughGetChangesNoAttributeSet)
{
   static PointClass cls;
   OVSL_Value *object = m_vm.createObjectValue(&cls, nullptr);
   // A script can pass "?" as an attribute name too. It must look like any unknown name and leave
   // the set at three entries.
   EXPECT_EQ(call(object->getValueAsObject(), "__get", {text("?")}), "null:");
   EXPECT_EQ(cls.scanAttributes().size(), 3);
   m_vm.releaseValue(object);
}

TEST_F(ObjectTest, JsonFormFollowsTheDepth)
{
   struct
   {
      // Number of levels written out: 0 gives an empty object, and 2 also opens "origin", whose
      // "x" is 0. The limit is what ends the endless chain of origins.
      int depth;
      const char *json;
   } cases[] = {{0, "{}"}, {1, "{\"x\": 7, \"origin\": {}}"}, {2, "{\"x\": 7, \"origin\": {\"x\": 0, \"origin\": {}}}"}};
   for (const auto &c : cases)
   {
      json_t *json = m_point->toJson(c.depth);
      // The text is needed just for the failure message. It comes from malloc and is freed below,
      // while both JSON trees are given back with json_decref.
      char *text = json_dumps(json, JSON_PRESERVE_ORDER);
      json_t *expected = json_loads(c.json, 0, nullptr);
      EXPECT_TRUE(json_equal(json, expected)) << "depth " << c.depth << ": " << text;
      free(text);
      json_decref(expected);
      json_decref(json);
   }
}

TEST_F(ObjectTest, TextFormIsClassNameAndAddress)
{
   StringBuffer buffer;
   s_pointClass.toString(&buffer, point());
   EXPECT_TRUE(buffer.startsWith(L"Point@")) << buffer.cstr();
   // "Point@" takes 6 characters, so a length above 7 requires at least two characters of address.
   EXPECT_GT(buffer.length(), 7u);
}

TEST_F(ObjectTest, CopiesShareDataReleasedOnceByTheLast)
{
   int before = s_pointClass.deleted;
   // The cast picks the overload that copies a value.
   OVSL_Value *copy = m_vm.createValue(static_cast<const OVSL_Value *>(m_point));
   EXPECT_EQ(copy->getValueAsObject()->getData(), point()->getData());
   m_vm.releaseValue(m_point);
   m_point = nullptr;
   EXPECT_EQ(s_pointClass.deleted, before);
   m_vm.releaseValue(copy);
   EXPECT_EQ(s_pointClass.deleted, before + 1);
}

TEST(ClassTest, EveryClassIsListedInConstructionOrder)
{
   // Also the index the next class will get, as indexes start at 0. It must be read before control
   // reaches the static below, which is constructed at that point.
   int count = OVSLGetClassCount();
   static PointClass cls;
   ASSERT_EQ(OVSLGetClassCount(), count + 1);
   EXPECT_EQ(OVSLGetClass(count), &cls);
   EXPECT_EQ(OVSLGetClass(count + 1), nullptr);
   EXPECT_TRUE(g_ovslMetaClass.isInstanceOf(L"Object"));
   EXPECT_FALSE(g_ovslBaseClass.isInstanceOf(L"Class"));
}
