// Custom attribute inheritance: a table of steps on a small tree and the records they end in
// (redefinitions, conflicts, unlinking, pruning), callbacks only on change, and shared texts.
#include "test-object.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Three levels: root (10) above middle (30) above leaf (40); other (20) is
// a second root that a case may link above middle or leaf.
struct Tree
{
   std::shared_ptr<TestObject> root = TestObject::create(10);
   std::shared_ptr<TestObject> other = TestObject::create(20);
   std::shared_ptr<TestObject> middle = TestObject::create(30);
   std::shared_ptr<TestObject> leaf = TestObject::create(40);

   // The second root stays unlinked, so a case decides when and where its values come in.
   Tree()
   {
      Link(root, middle);
      Link(middle, leaf);
   }

   std::shared_ptr<TestObject> byId(uint32_t objectId) const
   {
      for (const auto &o : {root, other, middle, leaf})
         if (o->getId() == objectId)
            return o;
      return nullptr;
   }
};

// The record expected on one object for attribute "a". Source 0 marks a value the object holds by
// itself; otherwise it is the id the value comes from. A redefinition keeps the id of the origin
// it overrides, so {30, "middle", 10, INH | RED} is the middle's own text over a value from the
// root.
struct Expected
{
   uint32_t object;
   const wchar_t *value; // null: no such attribute
   uint32_t source = 0;
   uint32_t flags = 0;
};

struct InheritanceCase
{
   const char *description;
   // Runs on a freshly built tree, so cases do not depend on each other or on their order.
   std::function<void(Tree &)> steps;
   std::vector<Expected> expected;
};

const uint32_t INH = CAF_INHERITABLE;
const uint32_t RED = CAF_REDEFINED;
const uint32_t CNFL = CAF_CONFLICT;
const uint32_t JSON = CAF_JSON;

void SetOnRoot(Tree &t)
{
   t.root->setCustomAttribute(L"a", L"root", 0, StateChange::SET);
}

void RedefineOnMiddle(Tree &t)
{
   SetOnRoot(t);
   // IGNORE keeps the inheritable flag that came with the root's value, which is why the leaf
   // receives this text with source 30.
   t.middle->setCustomAttribute(L"a", L"middle", 0, StateChange::IGNORE);
}

void ConflictOnMiddle(Tree &t)
{
   SetOnRoot(t);
   t.other->setCustomAttribute(L"a", L"other", 0, StateChange::SET);
   // Linking comes last, so the second root's value arrives at a middle that already has one from
   // the root. The newcomer's text wins and the middle is marked; the leaf gets the text without
   // the conflict mark.
   Link(t.other, t.middle);
}

// Objects a case does not list are not checked.
const InheritanceCase CASES[] = {
   {"an inheritable value reaches every level", SetOnRoot,
    {{10, L"root", 0, INH}, {30, L"root", 10, INH}, {40, L"root", 10, INH}}},
   {"a value that is not inheritable stays on its object",
    [](Tree &t) { t.root->setCustomAttribute(L"a", L"root", 0, StateChange::CLEAR); },
    {{10, L"root", 0, 0}, {30, nullptr}, {40, nullptr}}},
   {"a parent linked later hands its values down",
    [](Tree &t) {
       // The value exists before the link does, so the leaf can get it from linking alone and not
       // from a later change.
       t.other->setCustomAttribute(L"a", L"other", 0, StateChange::SET);
       Link(t.other, t.leaf);
    },
    {{40, L"other", 20, INH}, {30, nullptr}}},
   {"a structured value keeps its mark below",
    [](Tree &t) { t.root->setCustomAttribute(L"a", L"[1,2]", CAF_JSON, StateChange::SET); },
    {{10, L"[1,2]", 0, INH | JSON}, {30, L"[1,2]", 10, INH | JSON}, {40, L"[1,2]", 10, INH | JSON}}},
   {"a redefinition passes its own value on with its own id", RedefineOnMiddle,
    {{30, L"middle", 10, INH | RED}, {40, L"middle", 30, INH}}},
   {"a change on the root stops at a redefinition",
    [](Tree &t) {
       RedefineOnMiddle(t);
       // The middle keeps its text and its source 10, so nothing changes for the leaf either.
       t.root->setCustomAttribute(L"a", L"root 2", 0, StateChange::SET);
    },
    {{10, L"root 2", 0, INH}, {30, L"middle", 10, INH | RED}, {40, L"middle", 30, INH}}},
   {"deleting a redefinition restores the inherited value",
    [](Tree &t) {
       RedefineOnMiddle(t);
       t.middle->deleteCustomAttribute(L"a");
    },
    {{30, L"root", 10, INH}, {40, L"root", 10, INH}}},
   {"deleting an inherited value does nothing",
    [](Tree &t) {
       SetOnRoot(t);
       t.middle->deleteCustomAttribute(L"a");
    },
    {{30, L"root", 10, INH}, {40, L"root", 10, INH}}},
   {"pruning drops a redefinition equal to the inherited value",
    [](Tree &t) {
       // The middle's own value has the same text as the root's, so pruning can remove it without
       // changing what anyone reads; only the redefinition mark goes.
       SetOnRoot(t);
       t.middle->setCustomAttribute(L"a", L"root", 0, StateChange::IGNORE);
       t.middle->pruneCustomAttributes();
    },
    {{30, L"root", 10, INH}, {40, L"root", 10, INH}}},
   {"a local value meeting an inherited one becomes a redefinition",
    [](Tree &t) {
       // The value starts as not inheritable. Meeting the root's value gives it both INH and RED,
       // and from then on it reaches the leaf with source 30.
       t.middle->setCustomAttribute(L"a", L"middle", 0, StateChange::CLEAR);
       SetOnRoot(t);
    },
    {{30, L"middle", 10, INH | RED}, {40, L"middle", 30, INH}}},
   {"two origins put the shared child in conflict", ConflictOnMiddle,
    {{30, L"other", 20, INH | CNFL}, {40, L"other", 20, INH}}},
   {"a change from one of two conflicting parents keeps the conflict and brings its value",
    [](Tree &t) {
       // Before this change the middle shows "other" from 20. The latest change wins, so text and
       // source move to the root while the mark stays, as two origins still compete.
       ConflictOnMiddle(t);
       t.root->setCustomAttribute(L"a", L"root 2", 0, StateChange::SET);
    },
    {{30, L"root 2", 10, INH | CNFL}, {40, L"root 2", 10, INH}}},
   {"removing one conflicting parent takes the other's value",
    [](Tree &t) {
       ConflictOnMiddle(t);
       // With one origin left the conflict mark goes as well, and the leaf follows the middle back
       // to the root's value.
       Unlink(t.other, t.middle);
    },
    {{30, L"root", 10, INH}, {40, L"root", 10, INH}}},
   {"clearing inheritable removes the value below",
    [](Tree &t) {
       SetOnRoot(t);
       t.root->setCustomAttribute(L"a", L"root", 0, StateChange::CLEAR);
    },
    {{10, L"root", 0, 0}, {30, nullptr}, {40, nullptr}}},
   {"clearing inheritable leaves a redefinition as the child's own",
    [](Tree &t) {
       // With no inherited value left to override, the source goes from 10 to 0 and RED is
       // dropped. INH stays, so the leaf keeps the middle's value.
       RedefineOnMiddle(t);
       t.root->setCustomAttribute(L"a", L"root", 0, StateChange::CLEAR);
    },
    {{30, L"middle", 0, INH}, {40, L"middle", 30, INH}}},
   {"deleting a local inheritable value removes it below",
    [](Tree &t) {
       SetOnRoot(t);
       t.root->deleteCustomAttribute(L"a");
    },
    {{10, nullptr}, {30, nullptr}, {40, nullptr}}},
   {"unlinking the middle from the root removes what came through it",
    [](Tree &t) {
       SetOnRoot(t);
       // The link from middle to leaf is untouched, yet the leaf must lose the value too, because
       // its origin is no longer above it.
       Unlink(t.root, t.middle);
    },
    {{30, nullptr}, {40, nullptr}}},
   {"unlinking the leaf removes a value that came from beyond its parent",
    [](Tree &t) {
       SetOnRoot(t);
       // The leaf's record names 10 as its source, not the parent 30 being unlinked, so comparing
       // the source with the removed parent would not be enough.
       Unlink(t.middle, t.leaf);
    },
    {{30, L"root", 10, INH}, {40, nullptr}}},
   {"a leaf still below the origin by another path keeps the value",
    [](Tree &t) {
       SetOnRoot(t);
       // The second path is made before the first is cut, so at no moment is the leaf without the
       // origin above it.
       Link(t.root, t.leaf);
       Unlink(t.middle, t.leaf);
    },
    {{40, L"root", 10, INH}}},
};

// GoogleTest finds this by argument lookup and prints the description for a parameter instead of
// its raw bytes.
void PrintTo(const InheritanceCase &c, std::ostream *os)
{
   *os << c.description;
}

class Inheritance : public testing::TestWithParam<InheritanceCase>
{
};

TEST_P(Inheritance, EndsInExpectedRecords)
{
   const InheritanceCase &c = GetParam();
   SCOPED_TRACE(c.description);
   Tree tree;
   c.steps(tree);
   for (const Expected &e : c.expected)
   {
      SCOPED_TRACE(testing::Message() << "object " << e.object);
      std::unique_ptr<CustomAttribute> attr = tree.byId(e.object)->record(L"a");
      if (e.value == nullptr)
      {
         EXPECT_EQ(attr, nullptr);
         continue;
      }
      // An assertion rather than an expectation: the lines below dereference the record.
      ASSERT_NE(attr, nullptr);
      EXPECT_STREQ(attr->value.cstr(), e.value);
      EXPECT_EQ(attr->sourceObject, e.source);
      EXPECT_EQ(attr->flags, e.flags);
   }
}

// Test names may hold only letters, digits and underscores, so the index is used and the readable
// description is left to the trace.
INSTANTIATE_TEST_SUITE_P(Cases, Inheritance, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<InheritanceCase> &info) { return "case" + std::to_string(info.index); });
} // namespace

TEST(InheritanceCallbacks, SettingTheSameValueAgainCallsNoOne)
{
   Tree tree;
   SetOnRoot(tree);
   for (const auto &o : {tree.root, tree.middle, tree.leaf})
   {
      // Taking the changes also empties the log, so the second round below sees nothing from the
      // first set.
      std::vector<TestObject::Change> changes = o->takeChanges();
      ASSERT_EQ(changes.size(), 1u);
      EXPECT_EQ(changes[0].value, L"root");
   }

   SetOnRoot(tree);
   for (const auto &o : {tree.root, tree.middle, tree.leaf})
      EXPECT_TRUE(o->takeChanges().empty());
}

// An object keeps its own copy of a text it sets, beside itself; its
// children share that copy, so a text set high in the tree is held once.
TEST(InheritanceTexts, ChildrenShareTheTextTheirSourceKeeps)
{
   Tree tree;
   {
      // This string ends with the block, so the reads that follow rely on what the root keeps.
      SharedString given(L"shared text");
      tree.root->setCustomAttribute(L"site", given, 0, StateChange::SET);
   }
   SharedString atRoot = tree.root->getCustomAttribute(L"site");
   EXPECT_STREQ(atRoot.cstr(), L"shared text");
   // Compares the pointers, not the characters: equal text in separate copies would fail.
   for (const auto &o : {tree.middle, tree.leaf})
      EXPECT_EQ(o->getCustomAttribute(L"site").cstr(), atRoot.cstr()) << o->getId();

   tree.middle->setCustomAttribute(L"site", SharedString(L"own"), 0, StateChange::SET);
   EXPECT_STREQ(tree.leaf->getCustomAttribute(L"site").cstr(), L"own");
   EXPECT_EQ(tree.leaf->getCustomAttribute(L"site").cstr(), tree.middle->getCustomAttribute(L"site").cstr());
   // Removing the middle's own text must point the leaf back at the root's copy, not at a new one
   // with the same characters.
   tree.middle->deleteCustomAttribute(L"site");
   EXPECT_EQ(tree.leaf->getCustomAttribute(L"site").cstr(), atRoot.cstr());
}
