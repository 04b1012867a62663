#include "lookup-tree.h"

#include <ovcore-objects-relations.h>

#include <gtest/gtest.h>

namespace
{
TEST(BindingRelations, AParentIsFoundAtAnyDepthOfAStoredObject)
{
   auto top = Insert(std::make_shared<Container>(L"top"));
   auto middle = Insert(std::make_shared<Container>(L"middle"));
   auto bottom = Insert(std::make_shared<Container>(L"bottom"));
   NetObj::linkObjects(top, middle);
   NetObj::linkObjects(middle, bottom);
   auto unstored = std::make_shared<Container>(L"unstored");
   NetObj::linkObjects(top, unstored);

   EXPECT_TRUE(IsParentObject(top->getId(), bottom->getId()));
   EXPECT_TRUE(IsParentObject(middle->getId(), bottom->getId()));
   EXPECT_FALSE(IsParentObject(bottom->getId(), top->getId()));
   EXPECT_FALSE(IsParentObject(bottom->getId(), bottom->getId()));
   EXPECT_FALSE(IsParentObject(top->getId(), unstored->getId()));
   top->destroy();
   ResetObjectStore();
}
} // namespace
