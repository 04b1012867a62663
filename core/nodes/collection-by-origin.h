// The agent metrics the server composes for origins that an agent reads on
// a node's behalf: Windows performance counters on the node's own agent,
// SSH commands and MQTT topics through the node's proxy for them.
//
// Thread-safety: any collector worker; node settings are copied under the
// node's lock.
#pragma once

#include <ovcore-datacoll-error.h>

#include <cstddef>

class DCItem;
class Node;

DataCollectionError CollectPerformanceCounter(Node *node, DCItem *item, const wchar_t *counter, wchar_t *buffer, size_t size);
// The request carries the node's SSH password: it goes to the proxy agent
// and nowhere else.
DataCollectionError CollectSshCommandOutput(Node *node, const wchar_t *command, wchar_t *buffer, size_t size);
DataCollectionError CollectMqttTopic(Node *node, const wchar_t *topic, wchar_t *buffer, size_t size);
