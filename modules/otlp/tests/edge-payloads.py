#!/usr/bin/python3
# Writes OTLP payloads that an SDK does not send, made with the protocol
# buffers library of Python from the module's message definitions, into
# the folder given: unknown fields at three depths, kinds the receiver
# skips beside one it takes, ids in the forms OTLP JSON senders use, and
# an empty body.
import json
import os
import sys

from opentelemetry.proto.collector.metrics.v1 import metrics_service_pb2
from opentelemetry.proto.metrics.v1 import metrics_pb2

T0 = 1767225600000000000


def varint(value):
    data = bytearray()
    while value >= 0x80:
        data.append(value & 0x7F | 0x80)
        value >>= 7
    data.append(value)
    return bytes(data)


# A varint field of a number no message here defines.
def unknown_field(number, value):
    return varint(number << 3) + varint(value)


def request_for(host):
    request = metrics_service_pb2.ExportMetricsServiceRequest()
    resource_metrics = request.resource_metrics.add()
    attribute = resource_metrics.resource.attributes.add()
    attribute.key = 'host.name'
    attribute.value.string_value = host
    return request, resource_metrics.scope_metrics.add()


def unknown_fields(host):
    request, scope = request_for(host)
    metric = scope.metrics.add()
    metric.name = 'edge.gauge'
    point = metrics_pb2.NumberDataPoint()
    point.time_unix_nano = T0
    point.as_double = 3
    # Fields a later protocol version may add: in the point, the metric and the request.
    point.ParseFromString(point.SerializeToString() + unknown_field(50, 1))
    metric.gauge.data_points.append(point)
    metric.ParseFromString(metric.SerializeToString() + unknown_field(40, 7))
    return request.SerializeToString() + unknown_field(99, 1)


def skipped_kinds(host):
    request, scope = request_for(host)
    exponential = scope.metrics.add()
    exponential.name = 'edge.exp'
    point = exponential.exponential_histogram.data_points.add()
    point.time_unix_nano = T0
    point.count = 4
    point.scale = 2
    point.positive.bucket_counts.extend([1, 3])
    summary = scope.metrics.add()
    summary.name = 'edge.summary'
    summary.summary.data_points.add(time_unix_nano=T0, count=2, sum=5)
    scope.metrics.add(name='edge.empty')
    gauge = scope.metrics.add()
    gauge.name = 'edge.after'
    gauge.gauge.data_points.add(time_unix_nano=T0, as_int=9)
    return request.SerializeToString()


def hex_ids(host):
    record = {
        'timeUnixNano': str(T0), 'severityNumber': 10, 'body': {'stringValue': 'hex ids'},
        'traceId': '00112233445566778899aabbccddeeff', 'spanId': 'ASNFZ4mrze8=',
    }
    return json.dumps({'resourceLogs': [{
        'resource': {'attributes': [{'key': 'host.name', 'value': {'stringValue': host}}]},
        'scopeLogs': [{'logRecords': [record]}],
    }]}).encode()


def main():
    folder, host = sys.argv[1], sys.argv[2]
    payloads = {
        'unknown-fields.bin': unknown_fields(host),
        'skipped-kinds.bin': skipped_kinds(host),
        'hex-ids.json': hex_ids(host),
        'empty.bin': b'',
    }
    for name, data in payloads.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
