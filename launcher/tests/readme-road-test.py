#!/usr/bin/env python3
"""The README's first steps, walked as a new user walks them.

Reads the road from README.md itself: its shell blocks marked
"<!-- road: <step> -->", in order. Starts the server with
scripts/run-server.sh in a run folder of its own (a fresh SQLite database,
the quick start's configuration), a real snmpd in a network namespace of
its own as the device and aiosmtpd (drivers/ncd/tests/peers/smtp-peer.py) as
the mail server, runs each block in bash with the addresses and passwords
substituted, and checks each answer and the line it shows a person: the
login, the changed password (the old one refused), the node polled over
SNMP with values stored (and the error of an item it cannot collect), the
alarm raised for a value over the threshold from the first poll, a rule
stored with warnings failing its step, the mail that the rule's server action sends to its
recipient with the node's name and the value, the alarm terminated. Before
that it walks the road with a wrong password: the login and the step after
it fail, with the server's reason on screen.

The program runs in a network namespace of its own, so the server's fixed
ports (the web API on 127.0.0.1:8000 among them) are spare there and the
README's commands run as they stand. Namespaces need root: without it the
test is skipped (exit code 77). Environment: ORVANE_BUILD_DIR and
ORVANE_BUILD_TYPE name the build that scripts/run-server.sh uses,
ORVANE_BUILD_TAG the tag it was configured with. run-server.sh configures
and builds that tree again: the test runs only when that changes nothing,
so that it never rebuilds what other tests are running."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SMTP_PEER = os.path.join(SOURCE, 'drivers/ncd/tests/peers/smtp-peer.py')
PASS_PERSIST = os.path.join(SOURCE, 'scripts/snmpd-fixtures/pass-persist.pl')
WEB_API = 'http://127.0.0.1:8000/'
OWN_NAMESPACE_MARK = 'ORVANE_ROAD_OWN_NETWORK'
SKIPPED = 77
# Guards against a hang, never a measure of speed: the item is read every
# 30 s.
WAIT_SECONDS = 240
NEW_PASSWORD = 'Road-walked-1'
# Every step the road must have, in this order; each has its check below.
STEPS = ['login', 'change-password', 'add-node', 'node-polled', 'add-channel', 'add-action', 'add-rule', 'add-item',
         'read-values', 'list-alarms', 'terminate-alarm']
# Served by no device: an item of it cannot collect.
UNSERVED_OID = '.1.3.6.1.4.1.2021.10.1.5.9'
DEVICE_ADDRESS = '192.0.2.10'
MAIL_SERVER = 'Server = mail.example.org'
MAIL_PORT = 'Port = 25\\n'


class RoadFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise RoadFailure(message)


def wait_for(what, probe, seconds=WAIT_SECONDS):
    """The probe's first true answer; a failure naming what after the bound."""
    deadline = time.monotonic() + seconds
    while True:
        answer = probe()
        if answer:
            return answer
        if time.monotonic() > deadline:
            raise RoadFailure('%s: not within %d s' % (what, seconds))
        time.sleep(0.5)


def run(command, **options):
    return subprocess.run(command, check=True, **options)


def enter_own_network():
    if os.environ.get(OWN_NAMESPACE_MARK) == '1':
        run(['ip', 'link', 'set', 'lo', 'up'])
        return
    os.environ[OWN_NAMESPACE_MARK] = '1'
    os.execvp('unshare', ['unshare', '--net', '--', sys.executable] + sys.argv)


def road_blocks(readme):
    """(step, shell text) of each marked block, in README order."""
    pattern = re.compile(r'^([ \t]*)<!-- road: ([\w-]+) -->\n\1```sh\n(.*?)\n\1```', re.M | re.S)
    blocks = []
    for match in pattern.finditer(readme):
        indent = match.group(1)
        lines = [line[len(indent):] if line.startswith(indent) else line for line in match.group(3).split('\n')]
        blocks.append((match.group(2), '\n'.join(lines)))
    return blocks


def json_member(block, name):
    match = re.search(r'"%s": "([^"]*)"' % re.escape(name), block)
    check(match is not None, 'the road names no "%s" in:\n%s' % (name, block))
    return match.group(1)


class Namespace:
    """A network namespace joined to the program's own by a veth pair: the
    near end 10.78.0.1/30 here, the far end 10.78.0.2/30 there."""

    def __init__(self):
        self.name = 'orvroad%d' % os.getpid()
        self.far_end = '10.78.0.2'
        run(['ip', 'netns', 'add', self.name])
        run(['ip', 'link', 'add', 'road-near', 'type', 'veth', 'peer', 'name', 'road-far', 'netns', self.name])
        run(['ip', 'addr', 'add', '10.78.0.1/30', 'dev', 'road-near'])
        run(['ip', 'link', 'set', 'road-near', 'up'])
        self.run(['ip', 'addr', 'add', self.far_end + '/30', 'dev', 'road-far'])
        self.run(['ip', 'link', 'set', 'road-far', 'up'])

    def run(self, command):
        run(['ip', 'netns', 'exec', self.name] + command)

    def remove(self):
        subprocess.run(['ip', 'netns', 'del', self.name], check=False)


class Device:
    """snmpd on the namespace's far end, community "public", the road's item
    OID served with one value from a table file, no other OID below its
    parent."""

    def __init__(self, namespace, folder, oid, value):
        self.table = os.path.join(folder, 'device.tbl')
        with open(self.table, 'w') as f:
            f.write('%s integer %d\n' % (oid, value))
        root = oid.rsplit('.', 1)[0]
        config = os.path.join(folder, 'snmpd.conf')
        with open(config, 'w') as f:
            f.write('agentAddress udp:%s:161\nrocommunity public default\n' % namespace.far_end)
            f.write('pass_persist -p 1 %s %s %s %s\n' % (root, shutil.which('perl'), PASS_PERSIST, self.table))
        self.log = os.path.join(folder, 'snmpd.log')
        os.mkdir(os.path.join(folder, 'no-mibs'))
        self.process = subprocess.Popen(['ip', 'netns', 'exec', namespace.name, 'snmpd', '-f', '-C', '-c', config, '-M',
                                         os.path.join(folder, 'no-mibs'), '-m', '', '-Lf', self.log],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for('snmpd in the namespace', lambda: 'NET-SNMP version' in read_text(self.log), 30)

    def stop(self):
        self.process.terminate()
        self.process.wait()


class MailServer:
    """aiosmtpd on 127.0.0.1; every mail it takes is a file FOLDER/<n>.eml."""

    def __init__(self, folder):
        self.folder = os.path.join(folder, 'mail')
        os.mkdir(self.folder)
        key, cert = os.path.join(folder, 'key.pem'), os.path.join(folder, 'cert.pem')
        run(['openssl', 'req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=localhost', '-days', '1', '-keyout', key,
             '-out', cert], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.process = subprocess.Popen([SMTP_PEER, self.folder, cert, key], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.process.stdout.readline())['plain']

    def mails(self):
        """(text, envelope) of each mail taken, once both files are there."""
        bases = sorted(name[:-len('.json')] for name in os.listdir(self.folder) if name.endswith('.json'))
        return [(read_text(os.path.join(self.folder, base + '.eml')), json.loads(read_text(os.path.join(self.folder, base + '.json'))))
                for base in bases]

    def stop(self):
        self.process.stdin.close()
        self.process.wait()


class QuickStart:
    """scripts/run-server.sh in a run folder of its own, its console input
    held open until stop()."""

    def __init__(self, folder):
        self.run_folder = os.path.join(folder, 'run')
        environment = dict(os.environ, ORVANE_RUN_DIR=self.run_folder)
        self.process = subprocess.Popen(['bash', os.path.join(SOURCE, 'scripts/run-server.sh')], cwd=SOURCE, env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lock = threading.Lock()
        self.text = ''
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            with self.lock:
                self.text += line

    def output(self):
        with self.lock:
            return self.text

    def announcement(self):
        """The printed password, once the server has started."""
        def announced():
            text = self.output()
            match = re.search(r'The generated password of "admin": (\S+)\n', text)
            if match is None and self.process.poll() is not None:
                raise RoadFailure('run-server.sh ended before it showed the password:\n' + text)
            return match
        return wait_for('the password shown by run-server.sh', announced).group(1)

    def stop(self):
        """Its exit code once the end of its input has stopped it."""
        self.process.stdin.close()
        try:
            return self.process.wait(timeout=120)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise RoadFailure('the server did not stop at the end of its input')
        finally:
            self.reader.join(timeout=10)


def read_text(path):
    try:
        with open(path, errors='replace') as f:
            return f.read()
    except FileNotFoundError:
        return ''


def request(path, token=None, body=None, method=None):
    """(status, decoded JSON answer or None) of a request to the web API."""
    headers = {'Content-Type': 'application/json'}
    if token is not None:
        headers['Authorization'] = 'Bearer ' + token
    data = json.dumps(body).encode() if body is not None else None
    try:
        with urllib.request.urlopen(urllib.request.Request(WEB_API + path, data=data, headers=headers, method=method),
                                    timeout=30) as answer:
            status, text = answer.status, answer.read()
    except urllib.error.HTTPError as error:
        status, text = error.code, error.read()
    return status, (json.loads(text) if text.strip() else None)


class Shell:
    """Runs blocks one after the other in bash, each seeing the variables
    the blocks before it set, as in one terminal."""

    def __init__(self, folder, substitutions):
        self.state = os.path.join(folder, 'shell-state')
        open(self.state, 'w').close()
        self.substitutions = substitutions
        self.variables = {}

    def substituted(self, block):
        for placeholder, value in self.substitutions.items():
            block = block.replace(placeholder, value)
        return block

    def attempt(self, block):
        """The finished bash run of the block; what it set is kept for the
        blocks after it, failed or not. A block ends with the status of its
        last command, as it does typed in a terminal."""
        names = sorted(set(re.findall(r'(?:^|&&|;)\s*([A-Z][A-Z0-9_]*)=', block, re.M)))
        functions = sorted(set(re.findall(r'^(\w+)\(\) \{', block, re.M)))
        saved = self.state + '.new'
        script = 'set -eo pipefail\n. %s\n%s\nstatus=$?\n' % (self.state, self.substituted(block))
        # A variable that a failed step never set is not there to keep.
        for option, name in [('-p', name) for name in names] + [('-f', name) for name in functions]:
            script += 'declare %s %s >> %s 2>/dev/null || true\n' % (option, name, saved)
        script += 'exit $status\n'
        open(saved, 'w').close()
        done = subprocess.run(['bash', '-c', script], capture_output=True, text=True, timeout=120)
        with open(self.state, 'a') as f:
            f.write(read_text(saved))
        for name in names:
            value = subprocess.run(['bash', '-c', '. %s; printf %%s "$%s"' % (self.state, name)], capture_output=True,
                                   text=True, check=True).stdout
            self.variables[name] = value
        return done

    def run(self, step, block):
        done = self.attempt(block)
        check(done.returncode == 0, 'step %s failed (exit code %d):\n%s%s' % (step, done.returncode, done.stdout, done.stderr))
        return done.stdout


class Road:
    """The checks of the steps, in road order; each sees the step's output
    and the shell's variables."""

    def __init__(self, blocks, shell, mail, password):
        self.blocks = dict(blocks)
        self.shell = shell
        self.mail = mail
        self.password = password
        self.node_name = json_member(self.blocks['add-node'], 'name')
        self.recipient = json_member(self.blocks['add-action'], 'recipientAddress')
        self.threshold = int(json_member(self.blocks['add-item'], 'value'))
        self.high = self.threshold + 150

    def token(self):
        return self.shell.variables.get('TOKEN', '')

    def object_path(self, suffix=''):
        return 'v1/objects/%s%s' % (self.shell.variables.get('NODE', ''), suffix)

    def login(self, output):
        check(re.fullmatch(r'[a-z0-9]{20,}', self.token()) is not None, 'no token from the login: %r' % self.token())
        check(re.fullmatch(r'Token of user 1, \d+ grace logins left\n', output) is not None, 'the login does not say whose token it got:\n' + output)

    def change_password(self, output):
        check(output == 'Password changed\n', 'the change of the password does not say it succeeded:\n' + output)
        status, answer = request('v1/login', body={'username': 'admin', 'password': NEW_PASSWORD})
        check(status == 201 and not answer['changePassword'], 'the new password does not log in: %d %s' % (status, answer))
        status, answer = request('v1/login', body={'username': 'admin', 'password': self.password})
        check(status == 403 and answer.get('errorCode', 0) != 0, 'the old password is not refused: %d %s' % (status, answer))

    def add_node(self, output):
        check(self.shell.variables.get('NODE', '').isdigit(), 'no node id: %r' % self.shell.variables.get('NODE'))

    def node_polled(self, output):
        status, node = request(self.object_path(), self.token())
        check(status == 200 and node['name'] == self.node_name, 'the node is not there: %d %s' % (status, node))
        return node['capabilities']['isSnmp'] and node['sysName'] and node['sysName'] in output

    def add_item(self, output):
        check(self.shell.variables.get('ITEM', '').isdigit(), 'no item id: %r' % self.shell.variables.get('ITEM'))

    def read_values(self, output):
        status, history = request(self.object_path('/data-collection/%s/history' % self.shell.variables['ITEM']), self.token())
        check(status == 200, 'no history: %d %s' % (status, history))
        stored = [value['value'] for value in history['values']]
        return str(self.high) in stored and ('Load average: %d at ' % self.high) in output

    def unreadable_item_shows_its_error(self, block):
        """The same step for an item the device does not serve shows why
        it has no value."""
        status, item = request(self.object_path('/data-collection/configuration'), self.token(),
                               {'name': UNSERVED_OID, 'description': 'Unserved', 'origin': 'snmp', 'pollingScheduleType': 'custom',
                                'pollingInterval': 30})
        check(status == 201, 'no unserved item: %d %s' % (status, item))
        unserved = block.replace('$ITEM', str(item['id']))
        wait_for('the collection error of an item that cannot collect',
                 lambda: re.search(r'^Unserved: [A-Z_]+\n', self.shell.run('read-values', unserved), re.M))
        request(self.object_path('/data-collection/configuration/%d' % item['id']), self.token(), method='DELETE')

    def misspelt_rule_fails(self, block):
        """A rule the server stored with warnings shows them and fails the
        step; the road's own rule then replaces it."""
        done = self.shell.attempt(block.replace('SYS_THRESHOLD_REACHED', 'SYS_THRESHOLD_REACHT'))
        check(done.returncode != 0 and done.stdout == '' and done.stderr.startswith('Stored with warnings:\n')
              and 'SYS_THRESHOLD_REACHT' in done.stderr,
              'a misspelt rule: exit code %d, shown:\n%s%s' % (done.returncode, done.stdout, done.stderr))

    def add_channel(self, output):
        status, channel = request('v1/notification-channels/mail', self.token())
        check(status == 200 and channel['driverName'] == 'SMTP', 'no mail channel: %d %s\n%s' % (status, channel, output))

    def add_action(self, output):
        action = self.shell.variables.get('ACTION', '')
        check(action.isdigit(), 'no action id: %r' % action)
        status, answer = request('v1/server-actions/' + action, self.token())
        check(status == 200 and answer['type'] == 3 and not answer['isDisabled'] and answer['notificationChannelName'] == 'mail'
              and answer['recipientAddress'] == self.recipient, 'not an enabled mail action: %d %s' % (status, answer))

    def add_rule(self, output):
        check(output == '1 rule in the main chain\n', 'the rule is not stored:\n' + output)
        # A rule naming an unknown action is stored without it.
        status, chain = request('v1/event-processing-policy/chains/0', self.token())
        actions = [entry['id'] for entry in chain['rules'][0]['actions']] if status == 200 else None
        check(actions == [int(self.shell.variables['ACTION'])], 'the rule does not run the action: %d %s' % (status, chain))

    def list_alarms(self, output):
        status, alarms = request('v1/alarms', self.token())
        check(status == 200, 'no alarm list: %d %s' % (status, alarms))
        ours = [a for a in alarms if a['sourceName'] == self.node_name and str(self.high) in a['message']]
        return ours and (self.node_name in output) and (str(self.high) in output)

    def terminate_alarm(self, output):
        mail = wait_for('the mail of the alarm',
                        lambda: [m for m in self.mail.mails() if self.node_name in m[0] and str(self.high) in m[0]])
        check(len(mail) == 1 and mail[0][1]['to'] == [self.recipient], 'one mail to %s expected: %s' % (self.recipient, mail))
        status, alarms = request('v1/alarms', self.token())
        check(status == 200 and not [a for a in alarms if a['sourceName'] == self.node_name], 'the alarm is still active: %s' % alarms)
        check(re.fullmatch(r'Alarm \d+ terminated\n', output) is not None, 'the termination does not say it succeeded:\n' + output)

    def walk(self, blocks):
        for step, block in blocks:
            checker = getattr(self, step.replace('-', '_'), None)
            print('step %s' % step, flush=True)
            # A step that reads what the server is still collecting is run
            # again until it shows it.
            if step == 'add-rule':
                self.misspelt_rule_fails(block)
            if step in ('node-polled', 'read-values', 'list-alarms'):
                wait_for('step ' + step, lambda: checker(self.shell.run(step, block)))
                if step == 'read-values':
                    self.unreadable_item_shows_its_error(block)
            else:
                output = self.shell.run(step, block)
                if checker is not None:
                    checker(output)


def current_build_tag(configured):
    """The tag a configure would take now: the version of the configured
    one with today's commit count and revision."""
    def git(*arguments):
        return subprocess.run(['git'] + list(arguments), cwd=SOURCE, capture_output=True, text=True, check=True).stdout.strip()
    version = configured.split('-')[0]
    return '%s-%s-%s' % (version, git('rev-list', '--count', 'HEAD'), git('rev-parse', '--short=12', 'HEAD'))


def check_build_is_current():
    configured = os.environ.get('ORVANE_BUILD_TAG')
    check(configured is None or configured == current_build_tag(configured),
          'the build was configured at %s, the checkout is at %s: configure and build it first' %
          (configured, current_build_tag(configured)))
    targets = re.search(r'--target ([^\n]*)', read_text(os.path.join(SOURCE, 'scripts/run-server.sh'))).group(1).split()
    build = os.path.join(SOURCE, os.environ.get('ORVANE_BUILD_DIR', 'build'))
    dry = subprocess.run(['cmake', '--build', build, '--target'] + targets + ['--', '-n'],
                         capture_output=True, text=True)
    # The globs are checked again before every build, which a dry run shows
    # as a step; they find nothing new on a current tree.
    steps = [line for line in dry.stdout.splitlines()
             if re.match(r'\[\d+/\d+\]', line) and not re.search(r'Re-checking globbed directories|Re-running CMake', line)]
    check(dry.returncode == 0 and not steps, 'the build of what run-server.sh runs is not current: build it first\n' + dry.stdout[-2000:])


def walk_with_wrong_password(blocks, folder):
    """The road as a user with a mistyped password walks it: the login
    fails with the server's refusal on screen, and so does the step after
    it, which has no token; neither tells of success."""
    wrong = os.path.join(folder, 'wrong-password')
    os.mkdir(wrong)
    shell = Shell(wrong, {'PRINTED-PASSWORD': 'mistyped-password', 'NEW-PASSWORD': NEW_PASSWORD})
    expected = {'login': r'Refused \(403\): \{"errorCode": ?2, ?"reason": ?"Access denied"\}\n',
                'change-password': r'Refused \(401\): \{"reason": "Authentication token missing, invalid or expired"\}\n'}
    for step, block in blocks:
        if step in expected:
            done = shell.attempt(block)
            check(done.returncode != 0 and done.stdout == '' and re.fullmatch(expected[step], done.stderr) is not None,
                  'step %s with a wrong password: exit code %d, shown:\n%s%s' % (step, done.returncode, done.stdout, done.stderr))


def walk_road(folder):
    with open(os.path.join(SOURCE, 'README.md')) as f:
        readme = f.read()
    blocks = road_blocks(readme)
    names = [step for step, _ in blocks if step in STEPS]
    check(names == STEPS, 'the README road has the steps %s, the test knows %s' % ([s for s, _ in blocks], STEPS))
    text = '\n'.join(block for _, block in blocks)
    for placeholder in ('PRINTED-PASSWORD', 'NEW-PASSWORD', DEVICE_ADDRESS, MAIL_SERVER, MAIL_PORT):
        check(placeholder in text, 'the road no longer holds %r, which the test substitutes' % placeholder)

    check_build_is_current()
    namespace = Namespace()
    stoppers = [namespace.remove]
    try:
        item = dict(blocks)['add-item']
        # Over the threshold from the start, as a busy machine's load is.
        device = Device(namespace, folder, json_member(item, 'name'), int(json_member(item, 'value')) + 150)
        stoppers.insert(0, device.stop)
        mail = MailServer(folder)
        stoppers.insert(0, mail.stop)
        server = QuickStart(folder)
        try:
            password = server.announcement()
            walk_with_wrong_password(blocks, folder)
            shell = Shell(folder, {'PRINTED-PASSWORD': password, 'NEW-PASSWORD': NEW_PASSWORD,
                                   DEVICE_ADDRESS: namespace.far_end, MAIL_SERVER: 'Server = 127.0.0.1',
                                   MAIL_PORT: 'Port = %d\\n' % mail.port})
            Road(blocks, shell, mail, password).walk(blocks)
        finally:
            code = server.stop()
        check(code == 0, 'the server ended with %d:\n%s' % (code, server.output()[-4000:]))
    finally:
        for stop in stoppers:
            stop()


def main():
    if os.geteuid() != 0:
        print('skipped: the road test needs root for its network namespaces')
        return SKIPPED
    enter_own_network()
    folder = tempfile.mkdtemp(prefix='ovroad.')
    try:
        walk_road(folder)
    except (RoadFailure, subprocess.CalledProcessError) as failure:
        print('FAILED: %s' % failure)
        print('server log (end):\n' + read_text(os.path.join(folder, 'run', 'orvaned.log'))[-3000:])
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print('the README road holds')
    return 0


if __name__ == '__main__':
    sys.exit(main())
