// The automatic binding poll of the owners that gather nodes by filter 0,
// as one table over a small tree (the management node, "web1" of role web,
// "db1" of role db): each case gives an owner its filter and flags, maybe
// "web1" as a child already, runs the owner's poll and checks where "web1"
// ends up, the events and the lines the requester saw. Every case runs for
// each kind of owner; clusters take nodes as members with events and lines
// of their own.
#include "automatic-rules-fixture.h"
#include "posted-event-parameters.h"
#include "touch-function.h"

#include <ovcore-classes-cluster.h>
#include <ovcore-classes-collector.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-events-codes.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects-netobj.h>

#include <ovsl-vm.h>

#include <functional>
#include <memory>

namespace
{
// The bind bit of filter 0 without its unbind bit, 0x2.
const uint32_t BIND_ONLY = 1;

// contextName(): the name of the object the host put behind the VM's user data.
int F_contextName(int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   *result = vm->createValue(static_cast<NetObj *>(vm->getUserData())->getName());
   return 0;
}

// Hooked into the module list by SetUp(), which is how filters run by the server's own polls get
// to call touch(object) and contextName().
void AddHostFunctions(OVSL_ServerEnv *env)
{
   static const OVSL_ExtFunction functions[] = {{"touch", F_touch, 1, false}, {"contextName", F_contextName, 0, false}};
   env->registerFunctionSet(2, functions);
}

// An owner of any kind with its poll, behind one face.
struct Owner
{
   std::shared_ptr<NetObj> object;
   // Points into the same object that the shared pointer holds, so it is valid only as long as
   // that object lives.
   AutoBindTarget *binding;
   std::function<void(PollerInfo *, ClientSession *, uint32_t)> poll;
};

// What a kind of owner posts and reports when it binds or unbinds "web1".
struct OwnerKind
{
   const char *name;
   std::function<Owner(const wchar_t *)> make;
   uint32_t bindEvent;
   uint32_t unbindEvent;
   // Names in the order in which the event carries them. The last one, at index 3, is the owner's
   // name, which the table test relies on.
   std::vector<std::wstring> eventParameters;
   const wchar_t *bindLine;
   const wchar_t *unbindLine;
};

// T must be a NetObj and an AutoBindTarget and have autobindPoll(). One object is viewed three
// ways here, and the closure holds its own shared pointer, so the poll can be called for as long
// as the Owner exists.
template <class T> Owner MakeOwner(std::shared_ptr<T> object)
{
   return Owner{object, object.get(), [object](PollerInfo *p, ClientSession *s, uint32_t r) { object->autobindPoll(p, s, r); }};
}

const std::vector<std::wstring> s_containerParameters = {L"nodeId", L"nodeName", L"containerId", L"containerName"};

// Each call of make creates a new owner, so no state passes from one case to the next. The first
// four kinds share event codes, parameters and lines; the cluster says "Adding node" and has codes
// and parameter names of its own.
const OwnerKind s_ownerKinds[] = {
    {"container", [](const wchar_t *name) { return MakeOwner(Insert(std::make_shared<Container>(name))); }, SYS_CONTAINER_AUTOBIND,
     SYS_CONTAINER_AUTOUNBIND, s_containerParameters, L"   Binding object web1\r\n", L"   Removing object web1\r\n"},
    {"collector", [](const wchar_t *name) { return MakeOwner(Insert(std::make_shared<Collector>(name))); }, SYS_CONTAINER_AUTOBIND,
     SYS_CONTAINER_AUTOUNBIND, s_containerParameters, L"   Binding object web1\r\n", L"   Removing object web1\r\n"},
    {"facility", [](const wchar_t *name) { return MakeOwner(Insert(std::make_shared<Facility>(name))); }, SYS_CONTAINER_AUTOBIND,
     SYS_CONTAINER_AUTOUNBIND, s_containerParameters, L"   Binding object web1\r\n", L"   Removing object web1\r\n"},
    {"cooling zone", [](const wchar_t *name) { return MakeOwner(Insert(std::make_shared<CoolingZone>(name))); }, SYS_CONTAINER_AUTOBIND,
     SYS_CONTAINER_AUTOUNBIND, s_containerParameters, L"   Binding object web1\r\n", L"   Removing object web1\r\n"},
    {"cluster", [](const wchar_t *name) { return MakeOwner(Insert(std::make_shared<Cluster>(name, 0))); }, SYS_CLUSTER_AUTOADD,
     SYS_CLUSTER_AUTOREMOVE, {L"nodeId", L"nodeName", L"clusterId", L"clusterName"}, L"   Adding node web1\r\n",
     L"   Removing node web1\r\n"},
};

// NONE is checked as strictly as the others: neither event and neither line may appear for web1.
enum class Change
{
   NONE,
   BIND,
   UNBIND
};

// webIsChild and webStaysChild give the membership before and after, while change says what was
// announced. The two are separate because a node that was bound already stays a child with nothing
// announced.
struct BindingCase
{
   const char *name;
   const wchar_t *filter;
   uint32_t flags;
   bool webIsChild;     // before the poll
   bool webStaysChild;  // after it
   Change change;       // the event and the line about web1
   const wchar_t *line; // another line the requester sees; null for none in particular
};

// Only a definite false removes a child, and only with both bits set. Null and a script failure
// leave web1 where it is, even under BIND_AND_UNBIND. With flags 2 the bind bit is missing, so the
// poll reports itself disabled and the false result has no effect. The last case matches only if
// the script's user data is the owner, which the test names "owner".
const BindingCase s_bindingCases[] = {
    {"binds a matching node", ROLE_FILTER, BIND_ONLY, false, true, Change::BIND, nullptr},
    {"leaves a bound node without an event", ROLE_FILTER, BIND_AND_UNBIND, true, true, Change::NONE, nullptr},
    {"keeps a rejected child while unbinding is off", L"return $object.role == \"none\";", BIND_ONLY, true, true, Change::NONE, nullptr},
    {"removes a rejected child while unbinding is on", L"return $object.role == \"none\";", BIND_AND_UNBIND, true, false, Change::UNBIND,
     nullptr},
    {"unbind bit alone does not unbind", L"return false;", 2, true, true, Change::NONE, L"Automatic object binding is disabled\r\n"},
    {"a null result decides nothing", L"return null;", BIND_AND_UNBIND, true, true, Change::NONE, nullptr},
    {"a failing filter keeps the members", L"return no_such_function();", BIND_AND_UNBIND, true, true, Change::NONE, nullptr},
    {"the owner is the filter's context", L"return ($object.role == \"web\") && (contextName() == \"owner\");", BIND_ONLY, false, true,
     Change::BIND, nullptr},
};

class AutoBindPollTest : public AutomaticRulesTest
{
 protected:
   // The base class must go first: web1 and the management node come from it. Giving db1 and the
   // management node the roles "db" and "server" means that neither can match a filter asking for
   // "web" or "none".
   void SetUp() override
   {
      AutomaticRulesTest::SetUp();
      db = Insert(std::make_shared<Node>(L"db1", Address(L"10.8.0.3"), 0));
      db->setCustomAttribute(L"role", SharedString(L"db"), 0, StateChange::SET);
      FindObjectById(g_dwMgmtNode, OBJECT_NODE)->setCustomAttribute(L"role", SharedString(L"server"), 0, StateChange::SET);
      g_moduleList.addPlaceholder()->pfOVSLServerEnvConfig = AddHostFunctions;
   }

   // The restriction is a server-wide flag and would carry over into later tests if it stayed set.
   void TearDown() override
   {
      ClearServerFlag(AF_RESTRICT_SCRIPT_WRITES);
      AutomaticRulesTest::TearDown();
   }

   // Runs one poll as if requested by the test's session. Messages of earlier polls are dropped
   // first, so a line found afterwards comes from this one.
   void poll(const Owner &owner)
   {
      session.messages.clear();
      std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, owner.object));
      owner.poll(poller.get(), &session, 1);
      // Owners are created anew for each case, so a completion time other than zero comes from the
      // poll just run.
      EXPECT_NE(owner.object->getPollable()->getPollState(7).getLastCompleted(), 0) << "the poll's time is recorded";
   }

   // Deleting an owner would take the children it alone holds along.
   void remove(const Owner &owner)
   {
      // web1 is shared by all cases and must outlive each owner. This also runs after cases in
      // which web1 was not bound or was already removed, so there may be no link to undo.
      NetObj::unlinkObjects(owner.object, web);
      owner.object->deleteObject(nullptr);
   }

   // Those of the events after the first skipped ones.
   std::vector<PostedEvent> eventsAboutWeb(uint32_t code, size_t skipped)
   {
      // Events pile up over the whole test, and several kinds of owner post the same codes.
      // Without the skipped count, a bind by the container case would be counted again for the
      // collector.
      std::vector<PostedEvent> all = events.events();
      std::vector<PostedEvent> selected;
      for (size_t i = skipped; i < all.size(); i++)
      {
         if ((all[i].code == code) && (Parameter(all[i], L"nodeName") == L"web1"))
            selected.push_back(all[i]);
      }
      return selected;
   }

   // Kept as the node that must never be bound, to show that a poll judges each candidate by
   // itself.
   std::shared_ptr<Node> db;
};
} // namespace

// Five kinds of owner times eight cases, each with a new owner but with the same nodes and the
// same growing event list.
TEST_F(AutoBindPollTest, BindingTable)
{
   for (const OwnerKind &kind : s_ownerKinds)
   {
      for (const BindingCase &c : s_bindingCases)
      {
         SCOPED_TRACE(std::string(kind.name) + ": " + c.name);
         Owner owner = kind.make(L"owner");
         owner.binding->setAutoBindFilter(0, c.filter);
         owner.binding->setAutoBindFlags(c.flags);
         if (c.webIsChild)
            NetObj::linkObjects(owner.object, web);
         // Taken after the setup and right before the poll, so events caused by linking web1 by
         // hand are not mistaken for the poll's.
         size_t earlierEvents = events.events().size();

         poll(owner);

         EXPECT_EQ(owner.object->isDirectChild(web->getId()), c.webStaysChild);
         EXPECT_FALSE(owner.object->isDirectChild(db->getId())) << "the filters never accept db1";
         std::vector<PostedEvent> bound = eventsAboutWeb(kind.bindEvent, earlierEvents);
         std::vector<PostedEvent> unbound = eventsAboutWeb(kind.unbindEvent, earlierEvents);
         EXPECT_EQ(bound.size(), (c.change == Change::BIND) ? 1u : 0u);
         EXPECT_EQ(unbound.size(), (c.change == Change::UNBIND) ? 1u : 0u);
         for (const std::vector<PostedEvent> *list : {&bound, &unbound})
         {
            for (const PostedEvent &event : *list)
            {
               EXPECT_EQ(ParameterNames(event), kind.eventParameters);
               // Index 3 is containerName or clusterName, depending on the kind.
               EXPECT_EQ(Parameter(event, kind.eventParameters[3].c_str()), L"owner");
               // The source of the event is the management node, not the owner; the owner is found
               // only through the parameters.
               EXPECT_EQ(event.sourceObjectId, g_dwMgmtNode);
            }
         }
         EXPECT_EQ(reported(kind.bindLine), c.change == Change::BIND);
         EXPECT_EQ(reported(kind.unbindLine), c.change == Change::UNBIND);
         if (c.line != nullptr)
         {
            EXPECT_TRUE(reported(c.line));
         }
         // The failing case is recognised by the unknown function in its filter. Keeping the
         // members must not hide the error from the administrator.
         if (wcsstr(c.filter, L"no_such_function") != nullptr)
         {
            EXPECT_FALSE(eventsOf(SYS_SCRIPT_ERROR).empty()) << "the failure is reported";
         }
         // Detaches web1 so that the next case starts from its own webIsChild setting.
         remove(owner);
      }
   }
}

// The filter tries to change the very object it is judging. Both outcomes are visible twice: in
// the comment text of web1 and in whether web1 was bound.
TEST_F(AutoBindPollTest, FiltersWriteToObjectsOnlyWhileWritesAreNotRestricted)
{
   for (const OwnerKind &kind : s_ownerKinds)
   {
      for (bool restricted : {true, false})
      {
         SCOPED_TRACE(std::string(kind.name) + (restricted ? ": restricted" : ": not restricted"));
         if (restricted)
            SetServerFlag(AF_RESTRICT_SCRIPT_WRITES);
         else
            ClearServerFlag(AF_RESTRICT_SCRIPT_WRITES);
         // Clears the "touched" mark of the previous pass; otherwise a restricted pass after an
         // unrestricted one would seem to have written.
         web->setComments(nullptr);
         Owner owner = kind.make(L"writer");
         // Null for nodes of other roles leaves them undecided, so touch() is called for web1
         // alone.
         owner.binding->setAutoBindFilter(0, L"if ($object.role == \"web\") return touch($object); return null;");
         owner.binding->setAutoBindFlags(BIND_ONLY);

         poll(owner);

         // The comments have no text at all after a refused write, so the null check has to come
         // before wcscmp().
         EXPECT_EQ(web->getComments().cstr() != nullptr && wcscmp(web->getComments().cstr(), L"touched") == 0, !restricted);
         EXPECT_EQ(owner.object->isDirectChild(web->getId()), !restricted) << "the filter returns whether it was allowed";
         remove(owner);
      }
   }
}

// The argument is the last part of a setting name: "ContainerAutoBind" is looked up for collectors
// as "Objects.Collectors.ContainerAutoBind".
TEST_F(AutoBindPollTest, NodesAreAlwaysCandidatesAndOtherKindsWhileTheirVariableIsOn)
{
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = AutoBindTarget::getObjectsForAutoBind(L"ContainerAutoBind");
   int nodes = 0;
   for (const std::shared_ptr<NetObj> &candidate : *candidates)
   {
      EXPECT_EQ(candidate->getObjectClass(), OBJECT_NODE);
      nodes++;
   }
   // The management node, web1 and db1.
   EXPECT_EQ(nodes, 3);

   // The setting is written before the collector is added, and the list is fetched anew each time,
   // since it is a snapshot. Three nodes and the collector make 4.
   ConfigWriteStr(L"Objects.Collectors.ContainerAutoBind", L"1", true);
   auto collector = Insert(std::make_shared<Collector>(L"collector"));
   candidates = AutoBindTarget::getObjectsForAutoBind(L"ContainerAutoBind");
   EXPECT_EQ(candidates->size(), 4);
   // The collector still exists here, so the drop back to 3 is due to the setting alone: without
   // it, collectors are left out.
   ConfigDelete(L"Objects.Collectors.ContainerAutoBind");
   candidates = AutoBindTarget::getObjectsForAutoBind(L"ContainerAutoBind");
   EXPECT_EQ(candidates->size(), 3);
}
