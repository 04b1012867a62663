// The entry points every notification driver library exports, defined in one line of the
// library: its name, its static template (or null) and the factory that makes a driver.
// Libraries that talk HTTP use NCD_DEFINE_HTTP_LIBRARY (ncd-http.h), which starts the
// HTTP client library first.
#pragma once

#include <ovsrv-nc.h>

#define NCD_DEFINE_LIBRARY(name, configurationTemplate, createDriver)                                                                 \
   NCD_EXPORT const int32_t NcdAPIVersion = NCD_API_VERSION;                                                                        \
   extern "C"                                                                                                                       \
   {                                                                                                                                \
      __attribute__((visibility("default"))) const char *NcdName = name;                                                            \
   }                                                                                                                                \
   NCD_EXPORT NCDriver *NcdCreateInstance(Config *config, NCDriverStorageManager *) { return createDriver(config); }                \
   NCD_EXPORT const NCConfigurationTemplate *NcdGetConfigurationTemplate() { return configurationTemplate; }
