#!/usr/bin/env python3
# docs/web-api.md names, for every route and method, exactly the body members
# and query parameters that the route's handler reads, and its result-code
# table holds the server's codes with their texts. The members are found by
# following the handler through modules/restapi/: from the request document
# (and the request's query) through every helper it is passed to, each reader
# call with a literal name, or with a loop over an array of names, counts. A
# member read but not documented, one documented but no longer read, and a
# code or text that is not the server's each fail here. A DELETE takes no
# body: the helpers it shares with PUT skip the body for it on a flag that
# this reading cannot follow, so only its query is compared.
import glob
import re
import sys

SOURCES = 'modules/restapi/*.cpp'
ROUTE_TABLE = 'modules/restapi/route-table.cpp'
RESULT_CODES = 'libs/base/include/ovrcc.h'
RESULT_TEXTS = 'libs/base/rcc-texts.cpp'
DOCUMENT = 'docs/web-api.md'
# In the order of the route table's handler columns.
METHODS = ('DELETE', 'GET', 'PATCH', 'POST', 'PUT')
# Calls whose first argument is a JSON object and whose second names a member.
MEMBER_READERS = {'json_object_get', 'GetJsonText', 'GetJsonInteger', 'GetJsonBoolean', 'json_object_get_text'}
# Calls that take the request document from the context.
DOCUMENT_SOURCES = re.compile(r'\b(getRequestDocument|RequireRequestDocument|RequireRequestObject|RequireObjectDocument)\s*\(')
QUERY_READER = re.compile(r'\bgetQueryParameter\w*\s*\(')
NAME = r'[A-Za-z][\w.\-]*'


def strip_comments(text):
    token = r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/'
    return re.sub(token, lambda m: m.group(0) if m.group(0)[0] in '"\'' else ' ', text, flags=re.S)


def call_arguments(text, open_paren):
    """The top-level arguments of the call whose '(' is at open_paren."""
    depth, start, arguments, i = 0, open_paren + 1, [], open_paren
    while i < len(text):
        ch = text[i]
        if ch in '"\'':
            i = quote_end(text, i)
        elif ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
            if depth == 0:
                arguments.append(text[start:i].strip())
                return arguments
        elif ch == ',' and depth == 1:
            arguments.append(text[start:i].strip())
            start = i + 1
        i += 1
    return arguments


def quote_end(text, quote):
    i = quote + 1
    while i < len(text) and text[i] != text[quote]:
        i += 2 if text[i] == '\\' else 1
    return i


def calls(body):
    """(callee, arguments) for every call in a function body."""
    for match in re.finditer(r'\b(\w+)\s*\(', body):
        yield match.group(1), call_arguments(body, match.end() - 1)


def literal(argument):
    match = re.fullmatch(r'"(%s)"' % NAME, argument)
    return match.group(1) if match else None


def identifier(argument):
    match = re.fullmatch(r'&?\s*(\w+)', argument)
    return match.group(1) if match else None


def parameter_name(declaration):
    """The name a parameter's declaration gives, its default left out."""
    words = re.findall(r'\w+', declaration.split('=')[0])
    return words[-1] if words else ''


class Function:
    def __init__(self, name, parameters, body):
        self.name = name
        declarations = parameters.split(',') if parameters.strip() not in ('', 'void') else []
        self.parameters = [parameter_name(declaration) for declaration in declarations]
        self.text_parameters = [parameter_name(declaration) for declaration in declarations
                                if re.search(r'\bconst\s+char\s*\*', declaration)]
        self.body = body
        self.calls = list(calls(body))


def functions():
    """Every function of the module by name; overloads share a name."""
    found = {}
    definition = re.compile(r'^[A-Za-z][\w:<>,*& ]*?[\s*&](\w+)\s*\(([^;{}]*)\)\s*(?:const\s*)?\{', re.M)
    for path in sorted(glob.glob(SOURCES)):
        with open(path) as f:
            text = strip_comments(f.read())
        for match in definition.finditer(text):
            end = text.find('\n}', match.end())
            found.setdefault(match.group(1), []).append(Function(match.group(1), match.group(2), text[match.end():end]))
    return found


def wrapper_readers(table, base, query):
    """Helpers that pass a text parameter on as the name a reader reads."""
    readers = {name: (0 if query else 1) for name in base}
    changed = True
    while changed:
        changed = False
        for name, overloads in table.items():
            if name in readers:
                continue
            for function in overloads:
                for callee, arguments in function.calls:
                    if callee not in readers and not (query and QUERY_READER.match(callee + '(')):
                        continue
                    position = readers.get(callee, 0)
                    if len(arguments) > position and identifier(arguments[position]) in function.text_parameters:
                        readers[name] = function.parameters.index(identifier(arguments[position]))
                        changed = True
                        break
                if name in readers:
                    break
    return readers


class Reads:
    def __init__(self):
        self.body = set()
        self.query = set()


PATH = r'\w+(?:(?:\.|->)\w+)*'


class RequestFlow:
    """Where the request document goes: the helpers that return it, hand it
    out through a pointer parameter or keep it in a structure's field."""

    def __init__(self, table):
        self.table = table
        self.returners = set()
        self.out_parameters = {}
        self.fields = set()
        changed = True
        while changed:
            changed = False
            for name, overloads in table.items():
                for function in overloads:
                    tainted = self.tainted_variables(function, frozenset())
                    for match in re.finditer(r'\breturn\s+([^;]+);', function.body):
                        if name not in self.returners and self.may_hold_request(match.group(1), tainted):
                            self.returners.add(name)
                            changed = True
                    for match in re.finditer(r'(\*?%s)\s*=(?!=)\s*([^;]+);' % PATH, function.body):
                        target, value = match.groups()
                        if not self.holds_request(value, tainted):
                            continue
                        if target.startswith('*') and target[1:] in function.parameters:
                            if name not in self.out_parameters:
                                self.out_parameters[name] = function.parameters.index(target[1:])
                                changed = True
                        elif re.search(r'(\.|->)', target):
                            field = re.split(r'\.|->', target)[-1]
                            if field not in self.fields:
                                self.fields.add(field)
                                changed = True

    def holds_request(self, expression, tainted):
        expression = expression.strip().lstrip('&*').strip()
        if re.fullmatch(PATH, expression):
            steps = re.split(r'\.|->', expression)
            return expression in tainted or (len(steps) > 1 and steps[-1] in self.fields)
        part = re.match(r'(?:json_object_get|json_array_get)\s*\(\s*(%s)\s*,' % PATH, expression)
        if part:
            return self.holds_request(part.group(1), tainted)
        call = re.match(r'(?:\w+\s*->\s*)?(\w+)\s*\(', expression)
        return bool(call) and (DOCUMENT_SOURCES.search(call.group(0)) is not None or call.group(1) in self.returners)

    def may_hold_request(self, expression, tainted):
        """For a returned value: true when any of its branches holds it."""
        return any(self.holds_request(branch, tainted) for branch in re.split(r'[?:()]', expression) if branch.strip()) or \
            self.holds_request(expression, tainted)

    def tainted_variables(self, function, entry):
        """The variables of a function that hold the request or a part of it."""
        tainted = set(entry)
        changed = True
        while changed:
            changed = False
            for match in re.finditer(r'\bjson_(?:array|object)_foreach\s*\(\s*(%s)\s*,\s*\w+\s*,\s*(\w+)\s*\)' % PATH, function.body):
                if self.holds_request(match.group(1), tainted) and match.group(2) not in tainted:
                    tainted.add(match.group(2))
                    changed = True
            for match in re.finditer(r'(%s)\s*=(?!=)\s*([^;]*);' % PATH, function.body):
                variable, value = match.groups()
                if variable not in tainted and self.holds_request(value, tainted):
                    tainted.add(variable)
                    changed = True
            for callee, arguments in function.calls:
                position = self.out_parameters.get(callee)
                if position is not None and position < len(arguments):
                    variable = arguments[position].lstrip('&').strip()
                    if variable not in tainted:
                        tainted.add(variable)
                        changed = True
        return tainted


def name_lists():
    """The module's arrays of member names: {array: [names]}."""
    found = {}
    for path in sorted(glob.glob(SOURCES)):
        with open(path) as f:
            text = strip_comments(f.read())
        for match in re.finditer(r'\bconst\s+char\s*\*\s*const\s+(\w+)\s*\[\s*\]\s*=\s*\{([^}]*)\}', text):
            found[match.group(1)] = re.findall(r'"(%s)"' % NAME, match.group(2))
    return found


def member_names(argument, function, lists):
    """The names a reader's name argument stands for: a literal, or the loop
    variable of a for over an array of names."""
    if literal(argument):
        return {literal(argument)}
    loop = re.search(r'for\s*\(\s*const\s+char\s*\*\s*%s\s*:\s*(\w+)\s*\)' % re.escape(argument), function.body)
    return set(lists.get(loop.group(1), [])) if loop else set()


def handler_reads(table, flow, body_readers, query_readers, handler, lists):
    """The body members and query parameters the handler reads, following
    the request and the context into every helper of the module."""
    reads = Reads()
    visited = set()
    pending = [(handler, frozenset(['context']))]
    while pending:
        name, entry = pending.pop()
        if (name, entry) in visited or name not in table:
            continue
        visited.add((name, entry))
        for function in table[name]:
            tainted = flow.tainted_variables(function, entry)
            for callee, arguments in function.calls:
                if QUERY_READER.match(callee + '(') and arguments and literal(arguments[0]):
                    reads.query.add(literal(arguments[0]))
                if callee in query_readers and callee in table:
                    position = query_readers[callee]
                    if len(arguments) > position and literal(arguments[position]):
                        reads.query.add(literal(arguments[position]))
                if callee in body_readers and arguments and flow.holds_request(arguments[0], tainted):
                    position = body_readers[callee]
                    if len(arguments) > position:
                        reads.body.update(member_names(arguments[position], function, lists))
                if callee in table:
                    for overload in table[callee]:
                        passed = frozenset(overload.parameters[i] for i, argument in enumerate(arguments)
                                           if i < len(overload.parameters) and flow.holds_request(argument, tainted))
                        if passed:
                            pending.append((callee, passed))
    return reads


def routes():
    """(method, path, handler) of every route the table serves."""
    with open(ROUTE_TABLE) as f:
        text = strip_comments(f.read())
    for match in re.finditer(r'\{"([^"]+)",\s*([^}]*)\}', text):
        handlers = [h.strip() for h in match.group(2).split(',')]
        for method, handler in zip(METHODS, handlers):
            if handler != 'nullptr':
                yield method, match.group(1), handler


def documented_members(text):
    """{(method, path): Reads} from the document's per-route headings
    ("#### GET, PUT `v1/...`") and the member tables below them (first
    column "Body member" or "Query parameter", names in backquotes)."""
    documented = {}
    current = []
    kind = None
    for line in text.splitlines():
        heading = re.match(r'####\s+([A-Z, ]+?)\s+`([^`]+)`\s*$', line)
        if heading:
            current = [(method.strip(), heading.group(2)) for method in heading.group(1).split(',')]
            for key in current:
                documented.setdefault(key, Reads())
            kind = None
            continue
        if line.startswith('#'):
            current, kind = [], None
            continue
        header = re.match(r'\|\s*(Body member|Query parameter)\s*\|', line)
        if header:
            kind = 'body' if header.group(1) == 'Body member' else 'query'
            continue
        row = re.match(r'\|\s*`(%s)`\s*\|' % NAME, line)
        if row and kind and current:
            for key in current:
                getattr(documented[key], kind).add(row.group(1))
        elif not line.startswith('|'):
            kind = None
    return documented


def server_result_texts():
    """{code: text} of the server's table of result texts."""
    with open(RESULT_CODES) as f:
        values = dict(re.findall(r'#define\s+(RCC_\w+)\s+(\w+)', f.read()))

    def number(name):
        value = values[name]
        return int(value, 0) if value[0].isdigit() else number(value)

    with open(RESULT_TEXTS) as f:
        rows = re.findall(r'\{(RCC_\w+),\s*L"([^"]*)"\}', strip_comments(f.read()))
    return {number(name): text for name, text in rows}


def documented_result_texts(text):
    """{code: text} of the rows under the document's "## Result codes"."""
    section = re.search(r'^## Result codes\n(.*?)(?=^## |\Z)', text, flags=re.S | re.M)
    rows = re.findall(r'^\|\s*(\d+)\s*\|\s*(.*?)\s*\|$', section.group(1), flags=re.M) if section else []
    return {int(code): text for code, text in rows}


def result_code_faults():
    with open(DOCUMENT) as f:
        documented = documented_result_texts(f.read())
    server = server_result_texts()
    faults = []
    for code in sorted(set(server) | set(documented)):
        if server.get(code) != documented.get(code):
            faults.append('%s gives result code %d as "%s"; the server says "%s"' % (DOCUMENT, code, documented.get(code, ''), server.get(code, '')))
    return faults


def member_faults():
    table = functions()
    body_readers = wrapper_readers(table, MEMBER_READERS, query=False)
    query_readers = wrapper_readers(table, (), query=True)
    flow = RequestFlow(table)
    lists = name_lists()
    with open(DOCUMENT) as f:
        documented = documented_members(f.read())
    faults = []
    served = set()
    for method, path, handler in routes():
        served.add((method, path))
        reads = handler_reads(table, flow, body_readers, query_readers, handler, lists)
        docs = documented.get((method, path), Reads())
        for kind, label in (('body', 'body member'), ('query', 'query parameter')):
            if kind == 'body' and method == 'DELETE':
                continue
            read, named = getattr(reads, kind), getattr(docs, kind)
            for member in sorted(read - named):
                faults.append('%s %s reads the %s "%s", which %s does not document' % (method, path, label, member, DOCUMENT))
            for member in sorted(named - read):
                faults.append('%s documents the %s "%s" of %s %s, which its handler does not read' % (DOCUMENT, label, member, method, path))
    for method, path in sorted(set(documented) - served):
        faults.append('%s documents %s %s, which the route table does not serve' % (DOCUMENT, method, path))
    return faults


def main():
    faults = member_faults() + result_code_faults()
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
