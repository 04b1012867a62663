// Loop iterators: what a loop can run over, and what it sees of an array
// that changes while it runs.
#include "value-test-helpers.h"

namespace
{
// Counts from 1 to the int in its data.
class CounterClass : public OVSL_Class
{
 public:
   CounterClass()
   {
      setName(L"Counter");
      setIterable();
   }
   // The current element is the only loop state: null starts at 1, otherwise the next number
   // follows. nullptr ends the loop once the limit is passed. The object's data pointer carries
   // the limit itself as an integer and must not be dereferenced.
   OVSL_Value *getNext(OVSL_Object *object, OVSL_Value *current) override
   {
      int32_t next = (current != nullptr) ? current->getValueAsInt32() + 1 : 1;
      return (next <= static_cast<int32_t>(reinterpret_cast<intptr_t>(object->getData()))) ? object->vm()->createValue(next) : nullptr;
   }
};

CounterClass s_counterClass;
} // namespace

class IteratorTest : public ::testing::Test
{
 protected:
   OVSL_VM m_vm;
   OVSL_Stack<OVSL_Value *> m_stack;

   // Returns what a test left on the stack, such as the iterator of a loop that was started but
   // not popped.
   void TearDown() override
   {
      while (!m_stack.isEmpty())
         m_vm.releaseValue(m_stack.pop());
   }

   // Error code of the loop start over the value, the loop variable being "v".
   int start(OVSL_Value *value, OVSL_Value *name = nullptr)
   {
      // The name goes below the value; createIterator expects them in this order. On success the
      // two are replaced by one iterator value.
      m_stack.push((name != nullptr) ? name : m_vm.createValue("v"));
      m_stack.push(value);
      return OVSL_Iterator::createIterator(&m_vm, &m_stack);
   }

   // Texts of the elements the iterator on the stack gives, joined by spaces.
   std::string drain()
   {
      // Peeks and does not pop, so the iterator stays on the stack for TearDown to release.
      OVSL_Iterator *iterator = m_stack.peek()->getValueAsIterator();
      std::string seen;
      for (OVSL_Value *element = iterator->next(); element != nullptr; element = iterator->next())
         seen += std::string(seen.empty() ? "" : " ") + element->getValueAsMBString();
      return seen;
   }
};

TEST_F(IteratorTest, LoopStartChecksWhatItGets)
{
   struct
   {
      const char *value;
      int rcc;
   } cases[] = {{"null", 0}, {"false", 0}, {"true", 41}, {"i32 5", 41}, {"hashmap", 41}, {"object", 41}, {"array 1", 0}};
   for (const auto &c : cases)
   {
      EXPECT_EQ(start(MakeValue(&m_vm, c.value)), c.rcc) << c.value;
      if (c.rcc == 0)
      {
         ASSERT_EQ(m_stack.size(), 1);
         EXPECT_TRUE(m_stack.peek()->isIterator());
         EXPECT_STREQ(m_stack.peek()->getValueAsIterator()->getVariableName().value, "v");
         m_vm.releaseValue(m_stack.pop());
      }
      // Holds for refused values too: a failed start has to take both operands off the stack.
      EXPECT_TRUE(m_stack.isEmpty()) << c.value;
   }
   // An array cannot name the loop variable, so the start fails although null is a valid value to
   // loop over.
   EXPECT_EQ(start(m_vm.createValue(), m_vm.createValue(new OVSL_Array(&m_vm))), 17);
   // One value where two are needed; the start has to report this and not read below the stack's
   // bottom.
   m_stack.push(m_vm.createValue());
   EXPECT_EQ(OVSL_Iterator::createIterator(&m_vm, &m_stack), 1);
}

TEST_F(IteratorTest, NullLoopsZeroTimes)
{
   ASSERT_EQ(start(m_vm.createValue()), 0);
   EXPECT_EQ(drain(), "");
}

TEST_F(IteratorTest, ArrayLoopSeesTheElementsPresentWhenItBegan)
{
   OVSL_Value *variable = MakeValue(&m_vm, "array 1,2,3");
   variable->onVariableSet();
   ASSERT_EQ(start(m_vm.createValue(static_cast<const OVSL_Value *>(variable))), 0);
   OVSL_Iterator *iterator = m_stack.peek()->getValueAsIterator();
   std::string seen;
   for (OVSL_Value *element = iterator->next(); element != nullptr; element = iterator->next())
   {
      seen += element->getValueAsMBString();
      // The variable and the iterator refer to one array. Detaching the variable first sends each
      // 9 to its own array, so the loop ends after three elements while the variable grows to six.
      variable->copyOnWrite();
      variable->getValueAsArray()->append(m_vm.createValue(int32_t(9)));
   }
   EXPECT_EQ(seen, "123");
   EXPECT_STREQ(variable->getValueAsMBString(), "[1, 2, 3, 9, 9, 9]");
   m_vm.releaseValue(variable);
}

TEST_F(IteratorTest, IterableObjectLoopsThroughItsClass)
{
   // The 3 is passed in the data pointer, where getNext reads it as the last number to give.
   ASSERT_EQ(start(m_vm.createObjectValue(&s_counterClass, reinterpret_cast<void *>(intptr_t(3)))), 0);
   EXPECT_EQ(drain(), "1 2 3");
}
