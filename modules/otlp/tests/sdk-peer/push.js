// Pushes metrics and logs through the OpenTelemetry SDK to the receiver
// under test, as an instrumented program would: node push.js <base URL>
// <bearer token> <proto|json> <host name>. Exits 0 when every export was
// accepted, 1 otherwise.
'use strict';

const { MeterProvider, PeriodicExportingMetricReader } = require('@opentelemetry/sdk-metrics');
const { LoggerProvider, SimpleLogRecordProcessor } = require('@opentelemetry/sdk-logs');
const { resourceFromAttributes } = require('@opentelemetry/resources');
const { AggregationTemporalityPreference } = require('@opentelemetry/exporter-metrics-otlp-http');

const [base, token, encoding, host] = process.argv.slice(2);
const suffix = encoding === 'json' ? 'http' : 'proto';
const { OTLPMetricExporter } = require(`@opentelemetry/exporter-metrics-otlp-${suffix}`);
const { OTLPLogExporter } = require(`@opentelemetry/exporter-logs-otlp-${suffix}`);
const headers = { Authorization: `Bearer ${token}` };
const resource = resourceFromAttributes({ 'service.name': 'sdk-peer', 'host.name': host });

// The providers are never shut down: a shutdown exports once more, and a
// third cumulative point without increase would replace the rates the test
// reads. The process exit ends their timers.
function meterProvider(temporalityPreference) {
  const exporter = new OTLPMetricExporter({ url: `${base}/otlp-backend/v1/metrics`, headers, temporalityPreference });
  const reader = new PeriodicExportingMetricReader({ exporter, exportIntervalMillis: 3600000 });
  return { provider: new MeterProvider({ resource, readers: [reader] }), reader };
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function cumulativeMetrics() {
  const { provider, reader } = meterProvider(AggregationTemporalityPreference.CUMULATIVE);
  const meter = provider.getMeter('sdk-peer');
  meter.createObservableGauge('sdk.temperature').addCallback((result) => result.observe(21.5, { room: 'lab' }));
  const requests = meter.createCounter('sdk.requests');
  const latency = meter.createHistogram('sdk.latency', { advice: { explicitBucketBoundaries: [0.5, 1] } });
  const observed = [100, 40];
  meter.createObservableCounter('sdk.restarts').addCallback((result) => result.observe(observed.shift() ?? 40));

  requests.add(10, { route: '/a' });
  requests.add(100, { route: '/b' });
  for (const value of [0.3, 0.7, 3]) latency.record(value);
  await reader.forceFlush();
  await sleep(1100);
  requests.add(20, { route: '/a' });
  requests.add(50, { route: '/b' });
  await reader.forceFlush();
}

async function deltaMetrics() {
  const { provider, reader } = meterProvider(AggregationTemporalityPreference.DELTA);
  const jobs = provider.getMeter('sdk-peer').createCounter('sdk.jobs');
  // The SDK's first delta point starts where it ends; the second covers
  // the time since the first.
  jobs.add(5);
  await reader.forceFlush();
  await sleep(1100);
  jobs.add(30);
  await reader.forceFlush();
}

async function logs() {
  const exporter = new OTLPLogExporter({ url: `${base}/otlp-backend/v1/logs`, headers });
  const provider = new LoggerProvider({ resource, processors: [new SimpleLogRecordProcessor(exporter)] });
  provider.getLogger('sdk-peer.logs').emit({ severityNumber: 17, severityText: 'ERROR', body: 'disk full', attributes: { disk: 'sda' } });
  await provider.forceFlush();
  await provider.shutdown();
}

(async () => {
  const failures = [];
  // The SDK reports a refused export through its diagnostics, not by
  // rejecting the flush: the exporters' results are watched instead.
  for (const Exporter of [OTLPMetricExporter, OTLPLogExporter]) {
    const original = Exporter.prototype.export;
    Exporter.prototype.export = function (items, callback) {
      return original.call(this, items, (result) => {
        if (result.code !== 0) failures.push(result.error ? String(result.error) : 'export failed');
        callback(result);
      });
    };
  }
  try {
    await cumulativeMetrics();
    await deltaMetrics();
    await logs();
  } catch (error) {
    failures.push(String(error));
  }
  if (failures.length > 0) console.error(failures.join('\n'));
  process.exit(failures.length > 0 ? 1 : 0);
})();
