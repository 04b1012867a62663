// Texts of Modbus operation statuses, and the identification objects of a device by object id.
#include "ovsrv-modbus-transport.h"

const wchar_t *GetModbusStatusText(ModbusOperationStatus status)
{
   switch (status)
   {
      case MODBUS_STATUS_SUCCESS:
         return L"Success";
      case MODBUS_STATUS_COMM_FAILURE:
         return L"Communication failure";
      case MODBUS_STATUS_PROTOCOL_ERROR:
         return L"Protocol failure";
      case MODBUS_STATUS_TIMEOUT:
         return L"Timeout";
   }
   return L"Unknown";
}

wchar_t *ModbusDeviceIdentification::objectText(int objectId)
{
   wchar_t *fields[] = { vendorName, productCode, revision, vendorUrl, productName, modelName, userApplicationName };
   return (objectId >= 0 && objectId < 7) ? fields[objectId] : nullptr;
}
