#!/usr/bin/env python3
# Every server setting the tree reads or writes whose name says it holds a
# password, secret, community, token or key must be on the list of secret
# settings in core/kernel/config-secrets.cpp, or its value leaves the server
# in clear (client replies, audit records, their forwarding). The settings are
# found where the tree names them: the literal names handed to the
# configuration calls, to the functions that pass their own name argument on
# to those calls, in the tables of files that read settings by a table's
# field, and in the creation script's rows of the config table.
import pathlib
import re
import sys

ROOT = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[3]
SOURCE_FOLDERS = ["core", "libs", "drivers", "dbmgr", "tools", "launcher"]
SECRET_LIST = ROOT / "core/kernel/config-secrets.cpp"

SECRET_WORDS = {"password", "passwd", "passphrase", "secret", "community", "token", "key"}
# Words after the secret word that still name the secret itself.
VALUE_WORDS = {"string", "value", "text"}

CONFIG_CALLS = r"Config(?:Read|Write)\w*|ConfigDelete|DBMgrConfigRead\w*|CreateConfigParam|Register\w*Config\w*Handler"
WIDE_LITERAL = re.compile(r'L"((?:[^"\\]|\\.)*)"')
DEFINE = re.compile(r'^\s*#\s*define\s+(\w+)\s+L"([^"]*)"', re.MULTILINE)
SETTING_NAME = re.compile(r"^[A-Za-z][A-Za-z0-9_]*(\.[A-Za-z0-9_]+)*$")
SIGNATURE = re.compile(r"([A-Za-z_][\w:~]*)\s*\(")
SQL_ROW = re.compile(r"INSERT INTO config\s*\([^)]*\)\s*VALUES\s*\(\s*'([^']+)'")


def words(name):
    """The words of the last part of a dotted name, in lower case:
    "Server.Security.DefaultPassword" gives default, password; acronyms
    stay whole ("APIKey" gives api, key)."""
    last = name.rsplit(".", 1)[-1]
    return [w.lower() for w in re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|[0-9]+", last)]


def is_secret_like(name):
    """The name's last part is a password, secret, community, token or key
    (a "CommunityString" too), not a setting about one ("MinPasswordLength",
    "TokenTimeout", "KeepAlive")."""
    w = words(name)
    if not w:
        return False
    if w[-1] in SECRET_WORDS:
        return True
    return len(w) >= 2 and w[-1] in VALUE_WORDS and w[-2] in SECRET_WORDS


def call_arguments(text, open_paren):
    """The text between the parenthesis at open_paren and its match."""
    depth = 0
    i = open_paren
    while i < len(text):
        c = text[i]
        if c == '"':
            i += 1
            while i < len(text) and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
        elif c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth == 0:
                return text[open_paren + 1 : i]
        i += 1
    return text[open_paren + 1 :]


def first_argument(arguments):
    parts = [p.strip() for p in arguments.split(",")]
    if len(parts) > 1 and parts[0] in ("hdb", "nullptr", "db.get()"):
        return parts[1]
    return parts[0] if parts else ""


def enclosing_function(text, position):
    """The name of the function whose body holds position: the last line
    before it that starts a definition at the left margin."""
    for line in reversed(text[:position].splitlines()):
        if not line or line[0] in " \t{}#/" or line.startswith("namespace"):
            continue
        match = None
        for match in SIGNATURE.finditer(line.split("(", 1)[0] + "("):
            pass
        return match.group(1).split("::")[-1] if match else None
    return None


def sources():
    for folder in SOURCE_FOLDERS:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".cpp", ".h") and "tests" not in path.relative_to(ROOT).parts:
                yield path


class SettingScan:
    def __init__(self):
        self.files = {path: path.read_text(errors="replace") for path in sources()}
        self.macros = {path: dict(DEFINE.findall(text)) for path, text in self.files.items()}
        self.names = {}  # name -> where it was first seen

    def note(self, name, where):
        if SETTING_NAME.match(name):
            self.names.setdefault(name, where)

    def literals(self, path, arguments):
        found = [m.group(1) for m in WIDE_LITERAL.finditer(arguments)]
        found += [v for k, v in self.macros[path].items() if re.search(r"\b%s\b" % k, arguments)]
        return found

    def scan_calls(self, callees):
        """Notes the names handed to the callees; returns the functions that
        hand a callee a name they did not spell out (wrappers), and the files
        that read a setting named by a table's field."""
        pattern = re.compile(r"(?<![\w.>:])(%s)\s*\(" % callees)
        wrappers, table_files = set(), set()
        for path, text in self.files.items():
            for call in pattern.finditer(text):
                arguments = call_arguments(text, call.end() - 1)
                line = text.count("\n", 0, call.start()) + 1
                where = "%s:%d" % (path.relative_to(ROOT), line)
                names = self.literals(path, first_argument(arguments))
                for name in names:
                    self.note(name, where)
                if names:
                    continue
                argument = first_argument(arguments)
                if re.fullmatch(r"[A-Za-z_]\w*", argument):
                    function = enclosing_function(text, call.start())
                    if function is not None:
                        wrappers.add(function)
                elif re.fullmatch(r"[\w\[\]]+(\.|->)\w+", argument):
                    table_files.add(path)
        return wrappers, table_files

    def run(self):
        callees = CONFIG_CALLS
        seen_wrappers = set()
        table_files = set()
        while True:
            wrappers, tables = self.scan_calls(callees)
            table_files |= tables
            wrappers -= seen_wrappers
            wrappers -= {"main"}
            if not wrappers:
                break
            seen_wrappers |= wrappers
            callees = "|".join(sorted(re.escape(w) for w in wrappers))
        for path in table_files:
            for match in WIDE_LITERAL.finditer(self.files[path]):
                if "." in match.group(1):
                    self.note(match.group(1), "%s (table)" % path.relative_to(ROOT))
        for path in sorted((ROOT / "sql").rglob("*.sql")):
            for name in SQL_ROW.findall(path.read_text()):
                self.note(name, str(path.relative_to(ROOT)))
        return self.names


def listed_secrets():
    text = SECRET_LIST.read_text()
    table = re.search(r"SECRET_VARIABLES\[\]\s*=\s*\{(.*?)\};", text, re.DOTALL)
    if table is None:
        sys.exit("no SECRET_VARIABLES table in %s" % SECRET_LIST)
    return set(WIDE_LITERAL.findall(table.group(1)))


def check_matcher():
    cases = {
        "Server.Security.DefaultPassword": True,
        "SNMP.DefaultCommunity": True,
        "SNMP.Agent.CommunityString": True,
        "RADIUS.SecondarySecret": True,
        "AI.Provider.APIKey": True,
        "Server.Security.MinPasswordLength": False,
        "Server.Security.PasswordHash.TimeCost": False,
        "Server.Security.2FA.TokenTimeout": False,
        "RestAPI.AuthTokenMaxLifetime": False,
        "Client.KeepAliveInterval": False,
        "Objects.Monkey": False,
        "Agent.Keyboard": False,
    }
    wrong = [name for name, secret in cases.items() if is_secret_like(name) != secret]
    if wrong:
        sys.exit("the secret-name rule misjudges: %s" % ", ".join(wrong))


def main():
    check_matcher()
    names = SettingScan().run()
    for expected in ("Server.Security.DefaultPassword", "LDAP.SyncUserPassword", "SNMP.Agent.V3.EncryptionPassword"):
        if expected not in names:
            sys.exit("the scan no longer finds %s: it misses how the tree reads settings" % expected)
    listed = listed_secrets()
    missing = sorted(name for name in names if is_secret_like(name) and name not in listed)
    for name in missing:
        print("%s (%s) holds a secret but is not in SECRET_VARIABLES" % (name, names[name]))
    print("%d settings scanned, %d secret-like, %d not listed" % (len(names), sum(map(is_secret_like, names)), len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
