#!/usr/bin/python3
# Scans SVG files for anything a browser would run or fetch, with lxml:
#   svg-active-scan.py <file>...
# prints one line per finding ("<file>: <what>") and exits 1 when there is
# any: an element that draws nothing (script, foreignObject, a), an event
# handler attribute in any letter case, a link out of the document under
# any namespace, or style text that imports, scripts or loads a url() from
# outside.
import re
import sys

from lxml import etree

ACTIVE_ELEMENTS = {'script', 'foreignObject', 'a', 'iframe', 'object', 'embed', 'handler', 'listener'}
DANGEROUS_STYLE = re.compile(r'@import|javascript:|expression\(', re.IGNORECASE)
URL = re.compile(r'url\(\s*["\']?([^"\')]*)', re.IGNORECASE)


def local(name):
    return etree.QName(name).localname if isinstance(name, str) else None


def local_target(value):
    return value.startswith('#') or value.startswith('data:image/')


def style_findings(text):
    found = []
    if DANGEROUS_STYLE.search(text):
        found.append('dangerous style')
    for target in URL.findall(text):
        if not local_target(target.strip()):
            found.append('outside url(%s)' % target)
    return found


def scan(path):
    findings = []
    tree = etree.parse(path)
    for element in tree.iter():
        name = local(element.tag)
        if name is None:
            continue
        if name in ACTIVE_ELEMENTS:
            findings.append('element <%s>' % name)
        for attribute, value in element.attrib.items():
            attribute_name = local(attribute)
            if re.match(r'on[a-z]', attribute_name, re.IGNORECASE):
                findings.append('handler %s' % attribute)
            if attribute_name == 'href' and not local_target(value):
                findings.append('link %s=%s' % (attribute, value))
            if attribute_name == 'style':
                findings += style_findings(value)
        if name == 'style':
            findings += style_findings(''.join(element.itertext()))
    return findings


failed = False
for path in sys.argv[1:]:
    for finding in scan(path):
        print('%s: %s' % (path, finding))
        failed = True
sys.exit(1 if failed else 0)
