// A small tree of real objects for the script class "NetObj": a container
// "site" holding a node "switch" with an interface "ge-1", a loose node
// "spare-node", a loose container "spare" and a subnet. Scripts run with one
// object as "$object" and another as "$other", without a security context
// or under a user context: the operator holds every right on the objects,
// the viewer only "read".
#pragma once

#include "lookup-tree.h"

#include <functional>
#include <memory>
#include <string>

// The debug line of a refused right.
inline constexpr wchar_t SECURITY_LINE[] = L"OVSL access validation failed (subsystem=";

enum class ScriptUser
{
   NONE,
   OPERATOR,
   VIEWER
};

// One call of a method or function table.
struct ScriptCase
{
   const char *what;
   const char *on;
   const char *other; // "$other", or null
   ScriptUser user;
   const wchar_t *source;
   const wchar_t *expected;
   const wchar_t *audit; // a text of the one record expected; null: none
};

class NetObjScriptTest : public testing::Test
{
 protected:
   static void SetUpTestSuite();
   static void TearDownTestSuite();
   void SetUp() override;
   void TearDown() override;

   // The script's result as text ("null" for null), or "error <code>".
   std::wstring Run(const wchar_t *source, const std::shared_ptr<NetObj> &object, ScriptUser user = ScriptUser::NONE,
                    const std::shared_ptr<NetObj> &other = nullptr);
   // One row of a method table: the result, the security line exactly when
   // the viewer is refused (false or null), and no audit record or one whose
   // text holds audit. The tree is built anew afterwards.
   void CheckCase(const char *what, ScriptUser user, const std::function<std::wstring()> &run, const wchar_t *expected,
                  const wchar_t *audit);
   void CheckCase(const ScriptCase &c);
   // The object a table row names ("site", "switch", "ge-1", "spare-node", "spare", "subnet").
   std::shared_ptr<NetObj> Named(const char *name) const;

   static uint32_t s_operator;
   static uint32_t s_viewer;

   std::shared_ptr<Container> site;
   std::shared_ptr<Node> node;
   std::shared_ptr<Interface> port;
   std::shared_ptr<Node> spareNode;
   std::shared_ptr<Container> spare;
   std::shared_ptr<Subnet> subnet;
};
