// The look of a map's links after every update: colours from the links'
// colour scripts, the map's link styling script over every unlocked link
// (one VM for the whole pass) and the traffic data sources of links
// between interfaces. Scripts run without the map's lock on copies; a copy
// replaces its link only when nobody changed the link meanwhile, and the
// links a client changed are styled again from the client's version.
#include "network-map-work.h"
#include "ovcore-classes-interface.h"
#include "ovcore-classes-networkmap-link-script.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-topology-networkmap-link-container.h"

#include <ovlog.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
constexpr wchar_t STYLING_DEBUG_TAG[] = L"netmap";
constexpr wchar_t STYLING_SCRIPT_CONTEXT[] = L"Network map";
// This text is also compared with the sources already on a link, so changing it makes
// updateLinkDataSource rebuild the system sources of links that carry the old one.
constexpr wchar_t TRAFFIC_FORMAT[] = L"%{u,m}s";
// Passes over links a client changed while the styling script ran.
constexpr int STYLING_PASSES = 3;

// Two versions of one link travel together: the container is what scripts modify, while original
// keeps the element identifiers and serves to detect changes made meanwhile.
struct StyledLink
{
   // Held by pointer so that the container's address stays the same when the vector grows or the
   // entry moves; script objects keep that address.
   std::unique_ptr<NetworkMapLinkContainer> container;
   // The stored link as it was copied.
   NetworkMapLink original;
};

// Decides whether a styled copy may replace the stored link. A field added to NetworkMapLink must
// be compared here too, or a client's change to it would go unnoticed and be overwritten. Flags
// and config are compared whole, so any difference in them counts.
bool SameStoredLink(const NetworkMapLink &a, const NetworkMapLink &b)
{
   return (a.id == b.id) && (a.element1 == b.element1) && (a.element2 == b.element2) && (a.interface1 == b.interface1) &&
          (a.interface2 == b.interface2) && (a.type == b.type) && a.name.equals(b.name) && a.connectorName1.equals(b.connectorName1) &&
          a.connectorName2.equals(b.connectorName2) && (a.flags == b.flags) && (a.colorSource == b.colorSource) && (a.color == b.color) &&
          a.colorProvider.equals(b.colorProvider) && a.config.equals(b.config);
}

struct TrafficDci
{
   uint32_t nodeId;
   uint32_t dciId;
   uint32_t interfaceId;
   bool inbound;
};

// Matches the prefix but leaves out utilisation items. For L"iface.inbound.util" the length is 18,
// and the text from position 13 is L".util", so it is rejected although the prefix fits. The
// length test keeps the pointer from going before the start of a short tag.
bool IsTrafficSystemTag(const wchar_t *tag, const wchar_t *prefix)
{
   size_t length = wcslen(tag);
   return (wcsncmp(tag, prefix, wcslen(prefix)) == 0) && !((length >= 5) && (wcscmp(tag + length - 5, L".util") == 0));
}

// The first single-value inbound and outbound traffic items of the interface.
void CollectDcis(const std::shared_ptr<NetObj> &interfaceObject, std::vector<TrafficDci> *dcis)
{
   if (interfaceObject == nullptr)
      return;
   uint32_t interfaceId = interfaceObject->getId();
   std::shared_ptr<NetObj> node = FindObjectById(static_cast<Interface &>(*interfaceObject).getParentNodeId(), OBJECT_NODE);
   // One test covers two cases: dynamic_cast gives null both for a missing node and for an object
   // that is no data collection target.
   auto *target = dynamic_cast<DataCollectionTarget *>(node.get());
   if (target == nullptr)
      return;
   // Each direction is looked up on its own, so an interface adds zero, one or two entries,
   // inbound first.
   for (bool inbound : {true, false})
   {
      const wchar_t *prefix = inbound ? L"iface.inbound." : L"iface.outbound.";
      std::shared_ptr<DCObject> item = target->getDCObjectByFilter(
          [interfaceId, prefix](DCObject *dco)
          { return (dco->getType() == DCO_TYPE_ITEM) && (dco->getRelatedObject() == interfaceId) && IsTrafficSystemTag(dco->getSystemTag().cstr(), prefix); },
          0);
      if (item != nullptr)
         dcis->push_back({node->getId(), item->getId(), interfaceId, inbound});
   }
}

// Integers are 0xRRGGBB; texts, booleans and reals are CSS colours.
bool LinkColorFromResult(OVSL_Value *result, uint32_t *color)
{
   // A script without a result leaves *color alone, so the caller's starting colour survives.
   if (result == nullptr)
      return false;
   if (result->isInteger())
   {
      auto rgb = static_cast<uint32_t>(result->getValueAsInt64());
      *color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
      return true;
   }
   if (result->isString())
      return ParseCSSColor(result->getValueAsCString(), color);
   return false;
}

// The link with the objects of its ends in place of their elements.
NetworkMapLink LinkWithObjectEnds(const NetworkMapLink &link, const std::unordered_map<uint32_t, uint32_t> &objectOfElement)
{
   // Scripts and lookups work with objects, while the map's links point at elements. Only the copy
   // is translated; updateLinks puts the element identifiers back before storing it.
   NetworkMapLink copy = link;
   auto end1 = objectOfElement.find(link.element1);
   auto end2 = objectOfElement.find(link.element2);
   // An end whose element is not in the map becomes 0, the same value as an element that shows no
   // object.
   copy.element1 = (end1 != objectOfElement.end()) ? end1->second : 0;
   copy.element2 = (end2 != objectOfElement.end()) ? end2->second : 0;
   return copy;
}

// The first element of each identifier that shows an object.
std::unordered_map<uint32_t, uint32_t> ObjectsOfLinkEnds(const NetworkMapContent &content)
{
   std::unordered_map<uint32_t, uint32_t> objects;
   for (const std::unique_ptr<NetworkMapElement> &element : content.elements)
   {
      auto *object = dynamic_cast<const NetworkMapObject *>(element.get());
      // Elements that are not objects are entered with 0, and emplace ignores later elements with
      // an identifier already present.
      objects.emplace(element->getId(), (object != nullptr) ? object->getObjectId() : 0);
   }
   return objects;
}
} // namespace

// Makes a VM either from a compiled program or, when program is null, from a script found by name.
// The caller owns the returned VM and must delete it; null means loading failed, which is logged
// here.
OVSL_VM *NetworkMap::createLinkScriptVM(const OVSL_Program *program, const wchar_t *scriptName, bool *loaded)
{
   ScriptVMHandle handle = (program != nullptr) ? CreateServerScriptVM(program, self(), nullptr) : CreateServerScriptVM(scriptName, self(), nullptr);
   *loaded = handle.isValid();
   if (!*loaded)
   {
      if (program != nullptr)
         ovlog_debug_tag(STYLING_DEBUG_TAG, 7, L"NetworkMap::updateLinks(%ls [%u]): styling script cannot be loaded (%ls)", name, id,
                         handle.failureReasonText());
      else
         ovlog_debug_tag(STYLING_DEBUG_TAG, 7, L"NetworkMap::updateLinks(%ls [%u]): color provider script \"%ls\" cannot be loaded (%ls)", name, id,
                         scriptName, handle.failureReasonText());
      return nullptr;
   }
   // Set before the VM is handed out, so no script code runs ahead of the restriction.
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      handle.vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   return handle.vm;
}

// Runs the link's own colour script in a fresh VM. *color must hold the current colour on entry,
// because a script that cannot be loaded or fails leaves it as it is.
void NetworkMap::runColorProvider(NetworkMapLinkContainer *container, uint32_t *color)
{
   const NetworkMapLink &link = container->getLink();
   bool loaded;
   OVSL_VM *vm = createLinkScriptVM(nullptr, link.colorProvider.cstr(), &loaded);
   if (vm == nullptr)
      return;
   // The container's ends are already object identifiers, so they can be looked up directly. An
   // end without an object leaves its variable unset.
   for (int end = 1; end <= 2; end++)
   {
      std::shared_ptr<NetObj> object = FindObjectById((end == 1) ? link.element1 : link.element2);
      if (object != nullptr)
         vm->setGlobalVariable((end == 1) ? "$endpoint1" : "$endpoint2", object->createOVSLObject(vm));
   }
   // The script gets the working copy. Of its effects on the link only the returned colour is
   // used, since containers in colorList are never stored back.
   vm->setGlobalVariable("$link", CreateMapLinkScriptObject(vm, container));
   if (vm->run())
   {
      LinkColorFromResult(vm->getResult(), color);
   }
   else
   {
      const wchar_t *errorText = (vm->getErrorText() != nullptr) ? vm->getErrorText() : L"";
      sendPollerMsg(L"\x7Fw   Link color provider script \"%ls\" execution failed (%ls)\r\n", link.colorProvider.cstr(), errorText);
      ovlog_debug_tag(STYLING_DEBUG_TAG, 4, L"NetworkMap::updateLinks(%ls [%u]): color provider script \"%ls\" execution failed (%ls)", name, id,
                      link.colorProvider.cstr(), errorText);
      ReportScriptError(STYLING_SCRIPT_CONTEXT, this, 0, errorText, L"%ls", link.colorProvider.cstr());
   }
   delete vm;
}

// Each pass copies links under the lock, runs scripts without it, then takes the lock again to
// install the results. Links found changed in between go to restyle and are copied afresh in the
// next pass. After the last pass such links keep the client's version until the next update.
void NetworkMap::updateLinks()
{
   bool changed = false;
   std::unordered_set<uint32_t> restyle;
   for (int pass = 0; pass < STYLING_PASSES; pass++)
   {
      std::vector<StyledLink> colorList;
      std::vector<StyledLink> styleList;
      OVSL_VM *stylingVM = nullptr;
      {
         LockGuard guard(m_mutex);
         // The map and the copies are built under the same lock, so the ends are resolved against
         // the elements that belonged to these links.
         std::unordered_map<uint32_t, uint32_t> objectOfElement = ObjectsOfLinkEnds(m_content);
         for (const NetworkMapLink &link : m_content.links)
         {
            if ((pass > 0) && (restyle.count(link.id) == 0))
               continue;
            // Colour scripts run in the first pass only; later passes repeat just the styling. A
            // link may be in both lists, with a separate container in each.
            if ((pass == 0) && (link.colorSource == MAP_LINK_COLOR_SOURCE_SCRIPT))
               colorList.push_back({std::make_unique<NetworkMapLinkContainer>(LinkWithObjectEnds(link, objectOfElement)), link});
            if (!(link.flags & MAP_LINK_LOCKED))
               styleList.push_back({std::make_unique<NetworkMapLinkContainer>(LinkWithObjectEnds(link, objectOfElement)), link});
         }
         // The styling program is read while the lock is held. Without a program, or if it fails
         // to load, stylingVM stays null and the links still get their traffic data sources.
         if (!styleList.empty() && (m_linkStylingScript != nullptr))
         {
            bool loaded;
            stylingVM = createLinkScriptVM(m_linkStylingScript.get(), nullptr, &loaded);
         }
      }
      restyle.clear();
      if (colorList.empty() && styleList.empty())
      {
         delete stylingVM;
         break;
      }

      std::vector<uint32_t> colors(colorList.size());
      for (size_t i = 0; i < colorList.size(); i++)
      {
         // Starting from the stored colour means a failed script compares equal later and changes
         // nothing.
         colors[i] = colorList[i].original.color;
         runColorProvider(colorList[i].container.get(), &colors[i]);
      }
      if (stylingVM != nullptr)
      {
         for (StyledLink &styled : styleList)
         {
            // The same VM serves all links, so $link is replaced before each run; other global
            // state can carry over from one link to the next.
            stylingVM->setGlobalVariable("$link", CreateMapLinkScriptObject(stylingVM, styled.container.get()));
            if (!stylingVM->run())
            {
               const wchar_t *errorText = (stylingVM->getErrorText() != nullptr) ? stylingVM->getErrorText() : L"";
               ovlog_debug_tag(STYLING_DEBUG_TAG, 4, L"NetworkMap::updateLinks(%ls [%u]): link styling script execution error: %ls", name, id,
                               errorText);
               ReportScriptError(STYLING_SCRIPT_CONTEXT, this, 0, errorText, L"NetworkMap::%ls::LinkStylingScript", name);
            }
         }
         // The VM goes before styleList does, because its last $link still points into a container
         // there.
         delete stylingVM;
      }
      // Runs after the styling script, so data sources and interfaces the script has just set are
      // taken into account.
      for (StyledLink &styled : styleList)
         updateLinkDataSource(styled.container.get());
      if (g_beforeMapUpdateInstall != nullptr)
         g_beforeMapUpdateInstall(this);

      // Held to the end of the pass, so comparing, replacing and raising the version happen as one
      // step for other users of the lock.
      LockGuard guard(m_mutex);
      for (StyledLink &styled : styleList)
      {
         // Untouched copies are skipped before any comparison, so a client's change to such a link
         // causes no further pass. A modified copy whose link has been deleted finds no match
         // below and is dropped.
         if (!styled.container->isModified())
            continue;
         for (NetworkMapLink &stored : m_content.links)
         {
            if (stored.id != styled.original.id)
               continue;
            if (!SameStoredLink(stored, styled.original))
            {
               restyle.insert(stored.id);
               break;
            }
            ovlog_debug_tag(STYLING_DEBUG_TAG, 7, L"NetworkMap::updateLinks(%ls [%u]): link %u [%u -- %u] is modified by styling script or by system",
                            name, id, stored.id, stored.element1, stored.element2);
            NetworkMapLink copy = styled.container->takeLink();
            // The copy carries object identifiers at its ends; storing those would break the
            // link's tie to its elements.
            copy.element1 = stored.element1;
            copy.element2 = stored.element2;
            // The old version is counted out and the new one in while both still exist; after the
            // move below, the old values would be gone.
            countLink(stored, false);
            countLink(copy, true);
            stored = std::move(copy);
            changed = true;
            break;
         }
      }
      // Comes after the styled copies are installed, because those carry the colour from before
      // the colour scripts ran and would overwrite the new one.
      for (size_t i = 0; i < colorList.size(); i++)
      {
         for (NetworkMapLink &stored : m_content.links)
         {
            // The source is tested again because the styling script or a client may have switched
            // the link away from script colours meanwhile.
            if ((stored.id == colorList[i].original.id) && (stored.colorSource == MAP_LINK_COLOR_SOURCE_SCRIPT) && (stored.color != colors[i]))
            {
               stored.color = colors[i];
               changed = true;
            }
         }
      }
      if (changed)
         m_contentVersion++;
      if (restyle.empty())
         break;
   }
   // Called once, after the last pass, when the lock has been released.
   if (changed)
      setModified(CHANGE_MAP_CONTENT);
}

// Works on the copy and touches it only if the system sources differ from the wanted ones.
// Otherwise the container would count as modified at every update and the link would be rewritten
// for nothing.
void NetworkMap::updateLinkDataSource(NetworkMapLinkContainer *container)
{
   if (!(getFlags() & MAP_SHOW_TRAFFIC))
   {
      container->removeSystemDataSources();
      return;
   }
   const NetworkMapLink &link = container->getLink();
   std::vector<TrafficDci> dcis;
   // The first interface's items come first in the list, which gives them precedence in the loop
   // below.
   CollectDcis(FindObjectById(link.interface1, OBJECT_INTERFACE), &dcis);
   CollectDcis(FindObjectById(link.interface2, OBJECT_INTERFACE), &dcis);

   std::vector<LinkDataSource> present = container->getDataSources();
   auto shownByUser = [&present](uint32_t dciId)
   {
      for (const LinkDataSource &source : present)
         if (!source.system && (source.dciId == dciId))
            return true;
      return false;
   };
   const TrafficDci *forward = nullptr;
   const TrafficDci *reverse = nullptr;
   bool forwardSeen = false, reverseSeen = false;
   for (const TrafficDci &dci : dcis)
   {
      // Forward means from the first end to the second: outbound on interface1 or inbound on
      // interface2. The reverse is inbound on interface1 or outbound on interface2.
      bool isForward = (dci.interfaceId == link.interface1) ? !dci.inbound : dci.inbound;
      bool &seen = isForward ? forwardSeen : reverseSeen;
      if (seen)
         continue;
      // The direction is marked as taken even if the user already shows this item. The matching
      // item of the other interface is then not added, which would show the same traffic twice.
      seen = true;
      if (!shownByUser(dci.dciId))
         (isForward ? forward : reverse) = &dci;
   }

   // Forward always precedes reverse here. The comparison below goes by position, so the order in
   // which sources are added must stay the same.
   std::vector<std::pair<const TrafficDci *, int>> wanted;
   if (forward != nullptr)
      wanted.emplace_back(forward, LINK_DATA_SOURCE_FORWARD);
   if (reverse != nullptr)
      wanted.emplace_back(reverse, LINK_DATA_SOURCE_REVERSE);
   std::vector<const LinkDataSource *> system;
   for (const LinkDataSource &source : present)
      if (source.system)
         system.push_back(&source);
   // With equal sizes, system[i] is valid for each wanted index. Two empty lists count as the
   // same, so a link without traffic items is left alone.
   bool same = (system.size() == wanted.size());
   for (size_t i = 0; same && (i < wanted.size()); i++)
      same = (system[i]->dciId == wanted[i].first->dciId) && (system[i]->direction == wanted[i].second) &&
             (system[i]->location == LINK_DATA_SOURCE_CENTER) && system[i]->formatString.equals(TRAFFIC_FORMAT);
   if (same)
      return;
   container->removeSystemDataSources();
   for (const auto &source : wanted)
      container->addSystemDataSource(source.first->nodeId, source.first->dciId, TRAFFIC_FORMAT, LINK_DATA_SOURCE_CENTER, source.second);
}
