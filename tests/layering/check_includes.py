#!/usr/bin/env python3
"""Checks every #include of src/, include/, tests/ and bench/ against the layers' table.

Dependencies point one way: subsystems -> security -> component -> platform -> automation,
server and tools on top. A module may include the modules LAYERS lets it include directly and,
through them, whatever those may include; never one above it. The public headers
(include/calvexinary) belong to the layer that implements them and include nothing but public
headers and the standard library. Third-party headers stay inside the stand-in that wraps them.

Usage: check_includes.py [SOURCE_DIR]. Prints one line per include that breaks the rule; exits 1
when there is one. check_includes.py --self-test runs the check on a small tree of known faults.
"""
import os
import re
import sys
import tempfile

# Each module and the modules it may include directly.
LAYERS = {
    'automation': [],
    'platform/host': ['automation'],
    'platform/sql': ['automation'],
    'platform/sort': [],
    'platform/transfer': ['automation'],
    'platform/recfile': ['platform/host'],
    'platform/wordindex': ['platform/recfile'],
    'platform/fulltext': ['platform/host'],
    'platform/ado': ['platform/sql', 'platform/host'],
    'component': ['platform/ado'],
    'security': ['component'],
    'data_access': ['security'],
    'listings': ['security', 'platform/fulltext'],
    'record_files': ['component', 'platform/wordindex'],
    'native_search': ['record_files', 'component', 'platform/sort'],
    'attachments': ['security', 'record_files', 'platform/transfer'],
    'server': ['data_access', 'listings', 'native_search', 'attachments'],
    'tools': ['data_access', 'listings', 'native_search', 'attachments'],
}

# The public headers and the layer each belongs to.
PUBLIC = {
    'client.h': 'automation',
    'error.h': 'automation',
    'identity.h': 'automation',
    'object.h': 'automation',
    'server_abi.h': 'automation',
    'variant.h': 'automation',
    'connection.h': 'platform/ado',
    'rdo.h': 'platform/ado',
    'recordset.h': 'platform/ado',
    'buslogic.h': 'component',
    'buslogic_slots.inc': 'component',
    'zelole.h': 'component',
    'zelole_slots.inc': 'component',
}

# Third-party headers (by prefix) and the modules that may include them; tests and bench may
# include any.
EXTERNAL = {
    'sqlite3.h': ['platform/sql', 'platform/recfile', 'tools'],
    'xapian.h': ['platform/fulltext'],
    'curl/': ['platform/transfer'],
    'nlohmann/': ['platform/host', 'tools'],
    'gtest/': [],
    'gmock/': [],
    'benchmark/': [],
}

SOURCE = re.compile(r'\.(h|hpp|cpp|cc|inc|in)$')
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def closure(table):
    """What each module may include, itself and all below it; raises on a cycle."""
    done = {}

    def reach(module, path):
        if module in path:
            raise SystemExit('the layers table has a cycle: ' + ' -> '.join(path + [module]))
        if module not in done:
            below = {module}
            for lower in table[module]:
                below |= reach(lower, path + [module])
            done[module] = below
        return done[module]

    for module in table:
        reach(module, [])
    return done


def module_of(rel):
    """The module a file belongs to: a layer name, 'tests/<layer>', 'tests/support' or 'bench'."""
    parts = rel.split('/')
    if parts[0] == 'include':
        return PUBLIC.get(parts[-1])
    if parts[0] == 'bench':
        return 'bench'
    if parts[0] in ('src', 'tests') and len(parts) > 2:
        name = '/'.join(parts[1:3]) if parts[1] == 'platform' and len(parts) > 3 else parts[1]
        return name if parts[0] == 'src' else 'tests/' + name
    return None


def resolve(root, rel, name):
    """The file an #include "name" of rel opens, as the build's include paths find it."""
    here = os.path.dirname(rel)
    bases = [here, 'include', 'src']
    if rel.startswith(('tests/', 'bench/')):
        bases = [here, 'tests', 'include', 'src']
    for base in bases:
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def allowed(source, target, below):
    if source == target:
        return True
    if source == 'bench':
        return not target.startswith('tests/')
    if source.startswith('tests/'):
        if not target.startswith('tests/'):
            return True  # tests stand on top of every layer
        if target == 'tests/support' or source in ('tests/support', 'tests/calls'):
            return True
        # One folder's fixtures serve another's tests only where the layers allow it.
        return target[len('tests/'):] in below.get(source[len('tests/'):], set())
    return target in below[source]


def check(root):
    below = closure(LAYERS)
    problems = []
    for top in ('src', 'include', 'tests', 'bench'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in sorted(files):
                if not SOURCE.search(f):
                    continue
                rel = os.path.relpath(os.path.join(folder, f), root)
                source = module_of(rel)
                layer = source[len('tests/'):] if source and source.startswith('tests/') else source
                if source is None or (layer not in LAYERS and source not in ('bench', 'tests/support', 'tests/calls', 'tests/fuzz', 'tests/packaging')):
                    problems.append(f'{rel}: not in the layers table (tests/layering/check_includes.py)')
                    continue
                with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as fh:
                    for number, line in enumerate(fh, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, name = m.groups()
                        where = f'{rel}:{number}: #include {quote}{name}{">" if quote == "<" else quote}'
                        if quote == '<':
                            problems += check_angled(rel, source, name, where)
                            continue
                        target_file = resolve(root, rel, name)
                        if target_file is None:
                            problems.append(f'{where}: no such header')
                            continue
                        if rel.startswith('include/') and not target_file.startswith('include/'):
                            problems.append(f'{where}: a public header includes only public headers')
                            continue
                        target = module_of(target_file)
                        if target is None or not allowed(source, target, below):
                            problems.append(f'{where}: {source} may not include {target}')
    return problems


def check_angled(rel, source, name, where):
    if rel.startswith('include/'):
        # The C++ standard library only: <memory>, not <unistd.h> or <sqlite3.h>.
        return [] if re.fullmatch(r'[a-z_]+', name) else [f'{where}: a public header includes only the standard library']
    for prefix, users in EXTERNAL.items():
        if name == prefix or (prefix.endswith('/') and name.startswith(prefix)):
            if source == 'bench' or source.startswith('tests/') or source in users:
                return []
            return [f'{where}: {source} may not include {name} (only {", ".join(users) or "tests"})']
    return []


# A small tree for --self-test: each file, its text, and what the check says of it ('' for nothing).
SELF_TEST = [
    ('src/automation/a.h', '', ''),
    ('src/automation/a.cpp', '#include "automation/a.h"\n#include "component/b.h"\n', 'automation may not include component'),
    ('src/component/b.h', '#include <cstdint>\n#include "automation/a.h"\n#include "calvexinary/variant.h"\n', ''),
    ('src/component/c.cpp', '#include <sqlite3.h>\n', 'component may not include sqlite3.h'),
    ('src/security/e.cpp', '#include "nothere.h"\n', 'no such header'),
    ('src/newthing/d.cpp', '', 'not in the layers table'),
    ('include/calvexinary/variant.h', '#include <vector>\n', ''),
    ('include/calvexinary/object.h', '#include "automation/a.h"\n', 'a public header includes only public headers'),
    ('include/calvexinary/error.h', '#include <unistd.h>\n', 'a public header includes only the standard library'),
    ('include/calvexinary/buslogic.h', '#include "calvexinary/variant.h"\n', ''),
    ('src/platform/sql/p.cpp', '#include "calvexinary/buslogic.h"\n', 'platform/sql may not include component'),
    ('tests/support/s.h', '', ''),
    ('tests/security/f.h', '#include "component/b.h"\n', ''),
    ('tests/platform/sql/t.cpp', '#include "support/s.h"\n#include "security/f.h"\n',
     'tests/platform/sql may not include tests/security'),
]


def self_test():
    with tempfile.TemporaryDirectory() as root:
        for path, text, _ in SELF_TEST:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), 'w') as fh:
                fh.write(text)
        problems = check(root)
    failed = False
    for path, _, expected in SELF_TEST:
        said = [p for p in problems if p.startswith(path + ':')]
        if (expected and not any(expected in p for p in said)) or (not expected and said):
            print(f'{path}: expected {expected or "nothing"!r}, the check said {said}')
            failed = True
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..')
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
