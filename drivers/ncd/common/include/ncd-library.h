// The entry points every notification driver library exports, defined in one line of the
// library: its name, its static template (or null) and the factory that makes a driver
// once the HTTP client library has started.
#pragma once

#include "ncd-http.h"

#include <ovsrv-nc.h>

#define NCD_DEFINE_LIBRARY(name, debugTag, configurationTemplate, createDriver)                                                       \
   NCD_EXPORT const int32_t NcdAPIVersion = NCD_API_VERSION;                                                                        \
   extern "C"                                                                                                                       \
   {                                                                                                                                \
      __attribute__((visibility("default"))) const char *NcdName = name;                                                            \
   }                                                                                                                                \
   NCD_EXPORT NCDriver *NcdCreateInstance(Config *config, NCDriverStorageManager *)                                                 \
   {                                                                                                                                \
      return StartDriverHttpClient(debugTag) ? createDriver(config) : nullptr;                                                      \
   }                                                                                                                                \
   NCD_EXPORT const NCConfigurationTemplate *NcdGetConfigurationTemplate() { return configurationTemplate; }
