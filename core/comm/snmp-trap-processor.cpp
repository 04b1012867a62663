// The trap processor: one thread, so events of traps are posted in arrival
// order. A trap of a node, or any trap with "SNMP.Traps.LogAll", is offered
// to the client sessions and goes on to the trap log writer.
#include "snmp-trap-record.h"

#include "ovcore-comm-snmp-traps.h"
#include "ovcore-comm-queues.h"
#include "ovcore-comm-snmp.h"
#include "ovcore-comm-trap-mappings.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-status.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-snmp-varbind.h"
#include "ovcore-script-objects-vm.h"
#include "ovcore-topology-discovery.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <atomic>
#include <string>
#include <vector>

// Takes batches of traps from the queue and turns each into an event, a log record or both. For
// each trap the sender is matched to a node first, since node, zone and code page shape what
// follows; the OID and variables are then rendered as text, and the node's trap passes flood and
// state checks before a mapping picks the event. ProcessTrap owns the trap it is given and either
// hands it to the log writer or deletes it. Stopping closes the queue first and then waits for the
// thread.
#define DEBUG_TAG L"snmp.trap"

// Both limits are in wide characters. The first bounds each value in the trap's log text, the
// second each event parameter.
static const size_t VARBIND_VALUE_SIZE = 4096;
static const size_t PARAMETER_VALUE_SIZE = 3072;

static THREAD s_processorThread = INVALID_THREAD_HANDLE;
// Read by the statistics collector and the console.
static std::atomic<bool> s_processorRunning{false};

// Version 2c and 3 traps begin with sysUpTime.0 and snmpTrapOID.0, which are
// not the trap's own variables.
static size_t FirstOwnVariable(const SNMP_PDU &pdu)
{
   // A version 2c trap with five variables is thus read from index 2 to 4. With fewer than two
   // variables the loops that start here do not run.
   return (pdu.getVersion() == SNMP_VERSION_1) ? 0 : 2;
}

// Only the plain text is decoded from the code page; the converted one
// takes the MIB's display hint or printable form as the MIB tree gives it.
static String VariableText(const SNMP_Variable &variable, bool convert, size_t size, const std::string &codepage)
{
   // Kept from one call to the next: a trap has a few of them, a flood
   // hundreds of thousands a second.
   static thread_local std::vector<wchar_t> buffer;
   // The buffer only grows, so it may be larger than this call asked for; the conversion calls get
   // the size argument, which keeps the caller's limit in force.
   if (buffer.size() < size)
      buffer.resize(size);
   // Clears the previous call's text, which would otherwise be returned if the conversion wrote
   // nothing.
   buffer[0] = 0;
   if (convert)
      FormatSNMPValue(&variable, buffer.data(), size);
   else
      variable.getValueAsString(buffer.data(), size, codepage.c_str());
   return String(buffer.data());
}

// Appends all own variables to the trap's text as name == 'value', joined by "; ". The log record
// and the unmatched trap event use this text, so it has to be built before either; the kind is
// only for debug output.
static void BuildTrapVarbindList(SnmpTrap *trap, const wchar_t *kind, const String &oid)
{
   bool debug = ovlog_get_debug_level_tag(DEBUG_TAG) >= 5;
   if (debug)
      ovlog_debug_tag(DEBUG_TAG, 5, L"Varbinds for %ls %ls from %ls:", kind, oid.cstr(), trap->sourceAddress.toString().cstr());
   bool convert = IsServerFlagSet(AF_ALLOW_TRAP_VARBIND_CONVERSION);
   const SNMP_PDU &pdu = *trap->pdu;
   for (size_t i = FirstOwnVariable(pdu); i < pdu.getNumVariables(); i++)
   {
      const SNMP_Variable &variable = *pdu.getVariable(i);
      String name = variable.getName().toString();
      String value = VariableText(variable, convert, VARBIND_VALUE_SIZE, trap->codepage);
      if (debug)
         ovlog_debug_tag(DEBUG_TAG, 5, L"   %ls == '%ls'", name.cstr(), value.cstr());
      if (!trap->varbinds.isEmpty())
         trap->varbinds.append(L"; ");
      trap->varbinds.append(name);
      trap->varbinds.append(L" == '");
      trap->varbinds.append(value);
      trap->varbinds.append(L"'");
   }
}

// The variable a parameter takes, or null when the trap has none for it.
static const SNMP_Variable *ParameterVariable(const SNMP_PDU &pdu, const SNMPTrapParameterMapping &parameter)
{
   if (parameter.byPosition)
   {
      // Positions count from 1 among the trap's own variables: position 1 is index 0 in a version
      // 1 trap and index 2 in a later one. For position 0 the computed index is not used and the
      // result is null.
      size_t index = FirstOwnVariable(pdu) + parameter.position - 1;
      return (parameter.position > 0) ? pdu.getVariable(index) : nullptr;
   }
   // Starts at 0, unlike the positional case, so a mapping can also name sysUpTime.0 or
   // snmpTrapOID.0. The first match in trap order wins.
   for (size_t i = 0; i < pdu.getNumVariables(); i++)
   {
      const SNMP_Variable *variable = pdu.getVariable(i);
      // A prefix is enough, which lets a mapping name a table column and match whatever row the
      // trap reports: 1.3.6.1.2.1.2.2.1.2 matches 1.3.6.1.2.1.2.2.1.2.7.
      if (parameter.objectId.isValid() && variable->getName().startsWith(parameter.objectId))
         return variable;
   }
   return nullptr;
}

static const OVSL_Identifier s_trapName("$trap");
static const OVSL_Identifier s_varbindsName("$varbinds");

// The mapping's script ready to run with the trap's globals, or null when
// there is none or it cannot be loaded.
static OVSL_VM *CreateTransformationVM(const SnmpTrap &trap, const SNMPTrapMapping &mapping, const std::shared_ptr<DataCollectionTarget> &node,
                                       const String &oid)
{
   const OVSL_Program *program = mapping.script();
   if ((program == nullptr) || program->isEmpty())
      return nullptr;
   ScriptVMHandle handle = CreateServerScriptVM(program, node, nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"GenerateTrapEvent: cannot load transformation script for trap mapping [%u]", mapping.id);
      return nullptr;
   }
   OVSL_VM *vm = handle.vm;
   // Must be in place before the script runs, which happens after this function has returned the
   // machine.
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   vm->setGlobalVariable(s_trapName, vm->createValue(oid.cstr()));
   auto varbinds = new OVSL_Array(vm);
   const SNMP_PDU &pdu = *trap.pdu;
   // The script gets its own copies of the variables, so its objects do not point into the trap's
   // PDU. Element 0 of the array is the first own variable.
   for (size_t i = FirstOwnVariable(pdu); i < pdu.getNumVariables(); i++)
      varbinds->append(CreateSnmpVarBindScriptObject(vm, new SNMP_Variable(*pdu.getVariable(i))));
   vm->setGlobalVariable(s_varbindsName, vm->createValue(varbinds));
   return vm;
}

// Builds the mapped event with the OID first, then the mapping's parameters in their order, then
// the source port. The script machine is attached last, and an event is posted even when there is
// no script or it fails to load.
static void GenerateTrapEvent(const SnmpTrap &trap, const SNMPTrapMapping &mapping, const std::shared_ptr<DataCollectionTarget> &node,
                              const String &oid)
{
   EventBuilder event(mapping.eventCode, trap.sourceNodeId);
   event.origin(EventOrigin::SNMP);
   if (!mapping.eventTag.isEmpty())
      event.tag(mapping.eventTag.cstr());
   event.param(L"oid", oid.cstr());
   bool convert = IsServerFlagSet(AF_ALLOW_TRAP_VARBIND_CONVERSION);
   for (const SNMPTrapParameterMapping &parameter : mapping.parameters)
   {
      const SNMP_Variable *variable = ParameterVariable(*trap.pdu, parameter);
      // A variable the trap lacks is left out instead of being added as an empty parameter.
      if (variable == nullptr)
         continue;
      // A positional parameter is named by its number, such as "3"; one found by OID takes the
      // variable's full name, including the part beyond the mapped prefix.
      String name = parameter.byPosition ? String::toString(parameter.position) : variable->getName().toString();
      // The flag switches conversion off for this parameter alone, even when the server allows it.
      String value =
          VariableText(*variable, convert && ((parameter.flags & TRAP_VARBIND_FORCE_TEXT) == 0), PARAMETER_VALUE_SIZE, trap.codepage);
      event.param(name.cstr(), value.cstr());
   }
   event.param(L"sourcePort", static_cast<uint32_t>(trap.sourcePort));
   // The event only borrows the machine, so this pointer has to stay alive until the post below is
   // done.
   std::unique_ptr<OVSL_VM> vm(CreateTransformationVM(trap, mapping, node, oid));
   if (vm != nullptr)
      event.vm(vm.get());
   event.post();
}

// Relies on the variable text being built already; ProcessTrap does that for each trap with a
// node.
static void PostUnmatchedTrapEvent(const SnmpTrap &trap, const String &oid)
{
   EventBuilder(SNMP_UNMATCHED_TRAP, trap.sourceNodeId)
       .origin(EventOrigin::SNMP)
       .param(L"oid", oid.cstr())
       .param(L"varbinds", trap.varbinds.cstr())
       .param(L"sourcePort", static_cast<uint32_t>(trap.sourcePort))
       .post();
}

// True when a module's trap hook took the trap.
static bool RunModuleTrapHooks(SNMP_PDU *pdu, DataCollectionTarget &node)
{
   // Modules are not asked during shutdown, and the trap then counts as unclaimed.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   return node.offerSnmpTrapToModules(pdu);
}

// Returning early here only suppresses module hooks and events. The caller still offers and logs
// the trap.
static void ProcessNodeTrap(SnmpTrap *trap, const std::shared_ptr<DataCollectionTarget> &node, const String &oid)
{
   if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 4)
      ovlog_debug_tag(DEBUG_TAG, 4, L"SNMP trap from %ls matched to node %ls [%u]", trap->sourceAddress.toString().cstr(), node->getName(),
                      node->getId());
   // Counted before the checks, so traps dropped for flooding or an unmanaged node are included.
   node->incSnmpTrapCount();
   if (!node->checkTrapShouldBeProcessed())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Node %ls [%d] is in SNMP trap flood state, trap is dropped", node->getName(), node->getId());
      return;
   }
   if ((node->getStatus() == STATUS_UNMANAGED) && !IsServerFlagSet(AF_TRAPS_FROM_UNMANAGED_NODES))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Node %ls [%d] is in UNMANAGED state, SNMP trap ignored", node->getName(), node->getId());
      return;
   }
   // Hooks run before the mapping lookup, but a claim only holds back the unmatched trap event; a
   // mapped trap raises its event either way.
   bool claimed = RunModuleTrapHooks(trap->pdu.get(), *node);
   // The shared pointer keeps this mapping alive through event generation even if a client
   // replaces or deletes it meanwhile.
   std::shared_ptr<SNMPTrapMapping> mapping = FindTrapMappingByOid(trap->pdu->getTrapId());
   if (mapping != nullptr)
      GenerateTrapEvent(*trap, *mapping, node, oid);
   else if (!claimed && IsServerFlagSet(AF_ENABLE_UNMATCHED_TRAP_EVENT))
      PostUnmatchedTrapEvent(*trap, oid);
}

// Takes ownership of the trap, so the caller must not touch the pointer afterwards.
void ProcessTrap(SnmpTrap *trap)
{
   std::shared_ptr<DataCollectionTarget> node = FindTrapSourceNode(trap->zoneUIN, trap->sourceAddress);
   if (node != nullptr)
   {
      trap->sourceNodeId = node->getId();
      trap->zoneUIN = node->getZoneUIN();
   }
   // The node's code page goes before the server-wide one, and it must be settled before any
   // variable is turned into text.
   trap->codepage = (node != nullptr) ? node->getSnmpCodepage() : std::string();
   if (trap->codepage.empty())
      trap->codepage = g_snmpCodepage;
   trap->trapOid = trap->pdu->getTrapId().toString();
   // Refers to a string inside the trap, so it is valid only until the trap is queued or deleted
   // at the end.
   const String &oid = trap->trapOid;
   bool logged = (node != nullptr) || IsServerFlagSet(AF_LOG_ALL_SNMP_TRAPS);
   // At debug level 5 the text is built even for a trap that won't be logged, because building it
   // also writes the debug lines.
   if (logged || (ovlog_get_debug_level_tag(DEBUG_TAG) >= 5))
      BuildTrapVarbindList(trap, trap->isInformRequest ? L"INFORM-REQUEST" : L"TRAP", oid);
   if (node != nullptr)
      ProcessNodeTrap(trap, node, oid);
   else if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 4)
      ovlog_debug_tag(DEBUG_TAG, 4, L"SNMP trap from %ls not matched to any node", trap->sourceAddress.toString().cstr());
   if ((node == nullptr) && IsServerFlagSet(AF_SNMP_TRAP_DISCOVERY))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"SNMP trap not matched to node, adding new IP address %ls for discovery",
                      trap->sourceAddress.toString().cstr());
      CheckPotentialNode(trap->sourceAddress, trap->zoneUIN, DA_SRC_SNMP_TRAP, 0);
   }
   if (logged)
   {
      // Has to precede queueing: once the writer has the pointer, the trap may no longer be read
      // here.
      OfferSnmpTrapRecord(*trap);
      QueueSnmpTrapForWriting(trap);
   }
   else
      delete trap;
}

static void TrapProcessorThread()
{
   ThreadSetName("SNMPTrapProc");
   ovlog_debug_tag(DEBUG_TAG, 1, L"SNMP trap processor started");
   std::vector<SnmpTrap *> traps;
   for (bool more = true; more;)
   {
      more = TakeQueuedSnmpTrapBatch(&traps);
      // Runs even when the take has just reported the end, so the last batch is processed before
      // the thread leaves.
      for (SnmpTrap *trap : traps)
         ProcessTrap(trap);
      // Drops only the pointers; ProcessTrap has already disposed of the traps.
      traps.clear();
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"SNMP trap processor stopped");
}

// Returns -1 while the processor is not running, which tells that state from an empty queue,
// reported as 0.
int64_t GetSnmpTrapProcessorQueueSize()
{
   return s_processorRunning ? static_cast<int64_t>(SnmpTrapQueueSize()) : -1;
}

void StartSnmpTrapProcessor()
{
   s_processorRunning = true;
   s_processorThread = ThreadCreateEx(TrapProcessorThread);
}

void StopSnmpTrapProcessor()
{
   // Covers a stop without a start and a second stop, where there is no thread to join.
   if (s_processorThread == INVALID_THREAD_HANDLE)
      return;
   // Must come before the join: the thread leaves its loop only when the queue reports the end, so
   // joining first could wait forever.
   StopSnmpTrapQueue();
   ThreadJoin(s_processorThread);
   s_processorThread = INVALID_THREAD_HANDLE;
   // Cleared after the join, so the queue size is still reported while the thread finishes its
   // remaining traps.
   s_processorRunning = false;
}
