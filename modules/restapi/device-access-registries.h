// The small registries that shape how the server reaches devices: web
// service definitions, the traffic connectors modules offer, the compiled
// MIB tree, the SNMP trap to event mappings and the stored SSH key pairs.
// Each handler checks the right and the input, then leaves the work and the
// locking to the core's registry. Secrets stay on the server: definitions
// are answered without their password, keys without their private half.
#pragma once

#include "restapi.h"

#include <cstddef>

int H_WebServiceDefinitionList(Context *context);
int H_WebServiceDefinitionCreate(Context *context);
int H_WebServiceDefinitionDetails(Context *context);
int H_WebServiceDefinitionUpdate(Context *context);
int H_WebServiceDefinitionDelete(Context *context);

int H_TrafficConnectors(Context *context);

int H_SnmpMibObject(Context *context);

int H_SnmpTrapMappingList(Context *context);
int H_SnmpTrapMappingCreate(Context *context);
int H_SnmpTrapMappingDetails(Context *context);
int H_SnmpTrapMappingUpdate(Context *context);
int H_SnmpTrapMappingDelete(Context *context);

int H_SshKeyList(Context *context);
int H_SshKeyCreate(Context *context);
int H_SshKeyDetails(Context *context);
int H_SshKeyUpdate(Context *context);
int H_SshKeyDelete(Context *context);

// True when the document may change a trap mapping; otherwise the 400 body
// naming the first fault is left in the context.
bool ValidateTrapMappingDocument(Context *context, json_t *document, bool oidRequired);
// An absent or null member passes; so does a string of at most maxLength
// UTF-16 code units (0: any length). Otherwise the body names the fault.
bool CheckJsonStringField(Context *context, json_t *object, const char *field, size_t maxLength);
// An absent member or an integer passes; null does not.
bool CheckJsonIntegerField(Context *context, json_t *object, const char *field);
