// The server's script environment: the function sets, library and module functions it offers,
// where output and traces go, what every run of its VMs is given, and the sensor and data
// collection constants scripts may name.
#include "ovcore-script-env-server.h"
#include "ovcore-classes-sensor.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-script-objects-alarm.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovsl-value-manager.h>
#include <ovsl-vm.h>
#include <ovsrvconsole.h>
#include <ovsrvflags.h>

#include <atomic>
#include <cstring>

#define SCRIPT_TRACE_TAG L"ovsl.trace"

static std::atomic<ServerFunctionSetRegistrar> s_functionSetRegistrar{nullptr};

void SetServerFunctionSetRegistrar(ServerFunctionSetRegistrar registrar)
{
   s_functionSetRegistrar.store(registrar);
}

OVSL_ServerEnv::OVSL_ServerEnv(bool enableSqlQuery) : m_enableSqlQuery(enableSqlQuery)
{
   setLibrary(GetServerScriptLibrary());
   registerFunctionSet(g_alarmScriptFunctionCount, g_alarmScriptFunctions);
   ServerFunctionSetRegistrar registerSet = s_functionSetRegistrar.load();
   if (registerSet != nullptr)
   {
      registerSet(this, ServerFunctionSet::GENERAL);
      registerSet(this, ServerFunctionSet::DATA_COLLECTION);
      if (IsServerFlagSet(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS))
         registerSet(this, ServerFunctionSet::CONTAINER);
   }
   if (IsServerFlagSet(AF_ENABLE_OVSL_FILE_IO_FUNCTIONS))
      registerIOFunctions();
   if (enableSqlQuery && (registerSet != nullptr))
      registerSet(this, ServerFunctionSet::SQL);
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfOVSLServerEnvConfig,
                      [this](const OVMODULE &, void (*configure)(OVSL_ServerEnv *))
                      {
                         configure(this);
                         return false;
                      });
}

void OVSL_ServerEnv::print(const wchar_t *text)
{
   if (m_console != nullptr)
      m_console->write((text != nullptr) ? text : L"(null)");
}

void OVSL_ServerEnv::trace(int level, const wchar_t *text)
{
   if (level == 0)
      ovlog_write_tag(OVLOG_INFO, SCRIPT_TRACE_TAG, L"%ls", text);
   else
      ovlog_debug_tag(SCRIPT_TRACE_TAG, level, L"%ls", text);
}

void OVSL_ServerEnv::configureVM(OVSL_VM *vm)
{
   OVSL_Environment::configureVM(vm);
   vm->setStorage(GetServerPersistentStorage());
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfOVSLVMConfig,
                      [vm](const OVMODULE &, void (*configure)(OVSL_VM *))
                      {
                         configure(vm);
                         return false;
                      });
}

namespace
{
struct IntegerConstant
{
   const char *name;
   int32_t value;
};

const IntegerConstant s_integerConstants[] = {
    {"SensorDeviceClass::Other", 0},
    {"SensorDeviceClass::UPS", 1},
    {"SensorDeviceClass::WaterMeter", 2},
    {"SensorDeviceClass::ElectricityMeter", 3},
    {"SensorDeviceClass::Temperature", 4},
    {"SensorDeviceClass::Humidity", 5},
    {"SensorDeviceClass::TemperatureAndHumidity", 6},
    {"SensorDeviceClass::CO2", 7},
    {"SensorDeviceClass::PowerSupply", 8},
    {"SensorDeviceClass::Current", 9},
    {"SensorDeviceClass::WaterLeak", 10},
    {"SensorDeviceClass::Smoke", 11},
    {"SensorState::Unreachable", SSF_UNREACHABLE},
    {"SensorState::NetworkPathProblem", SSF_NETWORK_PATH_PROBLEM},
    {"SensorState::MODBUSUnreachable", SSF_MODBUS_UNREACHABLE},
};

bool IsNamed(const OVSL_Identifier &name, const char *text)
{
   return (strlen(text) == name.length) && (strncmp(text, name.value, name.length) == 0);
}
} // namespace

OVSL_Value *OVSL_ServerEnv::getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager)
{
   for (const IntegerConstant &constant : s_integerConstants)
   {
      if (IsNamed(name, constant.name))
         return manager->createValue(constant.value);
   }
   static const char *const markerNames[4] = {"DataCollection::ERROR", "DataCollection::INVALID_DATA", "DataCollection::NO_SUCH_INSTANCE",
                                              "DataCollection::NOT_SUPPORTED"};
   for (int i = 0; i < 4; i++)
   {
      if (IsNamed(name, markerNames[i]))
         return manager->createValue(g_dcErrorGuids[i]);
   }
   return OVSL_Environment::getConstantValue(name, manager);
}
