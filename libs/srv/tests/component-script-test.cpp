// The script class "Component": its attributes read from the component, its children as script
// objects, and the tree kept alive as long as any of them is.
#include <ovsl.h>
#include <ovsrv-component-script.h>

#include <gtest/gtest.h>

#include <string>

class ComponentScript : public testing::Test
{
 protected:
   OVSL_VM vm;

   static std::shared_ptr<ComponentTree> Chassis()
   {
      auto root = new Component(1, COMPONENT_CLASS_CHASSIS, 0, -1, 0, L"chassis", L"Main chassis", L"C-1", L"SN1", nullptr, L"2.1");
      auto port = new Component(7, COMPONENT_CLASS_PORT, 1, 1, 12, L"Gi0/1", nullptr, nullptr, nullptr, nullptr, nullptr);
      auto other = new Component(8, 13, 1, 2, 0, L"gadget", nullptr, nullptr, nullptr, nullptr, nullptr);
      ObjectArray<Component> all(0, 16, Ownership::False);
      all.add(root);
      all.add(port);
      all.add(other);
      root->buildTree(&all);
      return std::make_shared<ComponentTree>(root);
   }

   std::wstring text(OVSL_Object *object, const char *name)
   {
      OVSL_Value *value = g_ovslComponentClass.getAttr(object, OVSL_Identifier(name));
      std::wstring result = value->getValueAsCString();
      vm.releaseValue(value);
      return result;
   }
};

TEST_F(ComponentScript, ObjectsReadTheirComponentAndKeepTheTreeAlive)
{
   auto tree = Chassis();
   std::weak_ptr<ComponentTree> watch = tree;
   OVSL_Value *root = ComponentTree::getRootForOVSL(&vm, tree);
   tree.reset();
   ASSERT_FALSE(watch.expired());

   OVSL_Object *object = root->getValueAsObject();
   EXPECT_EQ(L"chassis", text(object, "name"));
   EXPECT_EQ(L"chassis", text(object, "class"));
   EXPECT_EQ(L"Main chassis", text(object, "description"));
   EXPECT_EQ(L"", text(object, "vendor"));
   EXPECT_EQ(L"2.1", text(object, "firmware"));
   EXPECT_EQ(nullptr, g_ovslComponentClass.getAttr(object, OVSL_Identifier("position")));

   OVSL_Value *children = g_ovslComponentClass.getAttr(object, OVSL_Identifier("children"));
   vm.releaseValue(root);
   ASSERT_FALSE(watch.expired()) << "the children hold the tree too";
   OVSL_Array *array = children->getValueAsArray();
   ASSERT_EQ(2, array->size());
   OVSL_Object *port = array->get(0)->getValueAsObject();
   EXPECT_EQ(L"port", text(port, "class"));
   OVSL_Value *ifIndex = g_ovslComponentClass.getAttr(port, OVSL_Identifier("ifIndex"));
   EXPECT_EQ(OVSL_VALUE_UINT32, ifIndex->getDataType());
   EXPECT_EQ(L"12", std::wstring(ifIndex->getValueAsCString()));
   vm.releaseValue(ifIndex);
   EXPECT_EQ(L"unknown", text(array->get(1)->getValueAsObject(), "class"));

   vm.releaseValue(children);
   EXPECT_TRUE(watch.expired());
}

TEST_F(ComponentScript, ClassListsItsAttributeNames)
{
   const StringSet &names = g_ovslComponentClass.scanAttributes();
   for (const wchar_t *name : {L"children", L"class", L"description", L"firmware", L"ifIndex", L"model", L"name", L"serial", L"vendor"})
      EXPECT_TRUE(names.contains(name)) << name;
   EXPECT_FALSE(names.contains(L"position"));
}
