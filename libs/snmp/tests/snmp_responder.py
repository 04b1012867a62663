# The frame of the SNMP agents the tests script in Python: decodes each
# request arriving on 127.0.0.1, asks the script's respond(module, pdu,
# reply, oids) for the variable bindings of its answer (it may set the
# reply's error status) and sends that answer. serve() prints "PORT <n>"
# once it listens (on another address when given) and then serves until the
# process ends.
from pyasn1.codec.ber import decoder, encoder
from pysnmp.carrier.asyncore.dgram import udp
from pysnmp.carrier.asyncore.dispatch import AsyncoreDispatcher
from pysnmp.proto import api


def serve(respond, listen_address='127.0.0.1'):
    def answer(dispatcher, domain, address, message):
        while message:
            version = int(api.decodeMessageVersion(message))
            module = api.protoModules[version]
            request, message = decoder.decode(message, asn1Spec=module.Message())
            response = module.apiMessage.getResponse(request)
            pdu = module.apiMessage.getPDU(request)
            reply = module.apiMessage.getPDU(response)
            oids = [tuple(oid) for oid, _ in module.apiPDU.getVarBinds(pdu)]
            module.apiPDU.setVarBinds(reply, respond(module, pdu, reply, oids))
            dispatcher.sendMessage(encoder.encode(response), domain, address)
        return message

    dispatcher = AsyncoreDispatcher()
    dispatcher.registerRecvCbFun(answer)
    transport = udp.UdpSocketTransport().openServerMode((listen_address, 0))
    dispatcher.registerTransport(udp.domainName, transport)
    print('PORT %d' % transport.socket.getsockname()[1], flush=True)
    dispatcher.jobStarted(1)
    dispatcher.runDispatcher()
