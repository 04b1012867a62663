// Template application in the background: data collection owners queue
// requests to apply their items to a target or to remove them from it, and
// the store's "ApplyTemplates" thread carries them out one at a time, so the
// changes of one target happen in the order they were queued.
//
// Ownership: the queue owns the tasks; the thread deletes each task once it
// is done, dropping the task's reference to its source.
//
// Thread-safety: any thread queues; the thread is the only consumer.
// Starting and stopping happen on the start-up and shutdown threads.
#pragma once

#include <ovqueue.h>

#include <cstdint>
#include <memory>

class DataCollectionOwner;

#define TEMPLATE_UPDATE_APPLY 0
#define TEMPLATE_UPDATE_REMOVE 1

struct TemplateUpdateTask
{
   std::shared_ptr<DataCollectionOwner> source;
   uint32_t targetId;
   int32_t updateType;
   bool removeDCI; // a removal also deletes the items that came from the source
};

extern ObjectQueue<TemplateUpdateTask> g_templateUpdateQueue;

// Starts the thread; called once by the store's activation.
void StartTemplateUpdateThread();
// Returns once the template update being processed has finished.
void StopTemplateUpdateThread();
