#!/usr/bin/env python3
"""Lists the calls in src/ and include/ whose answer follows the host process's locale.

The component folds case and classifies characters by ASCII (automation/ascii.h) or by the
code page's table, reads and writes numbers with automation/number_text.h and words a system
error with automation/errno_text.h, so that a host's setlocale(LC_ALL, "") changes nothing.
The calls under a Turkish and a German locale (tests/calls, tests/automation) show that it
does not; this check names a new locale-following call before any call file has to meet it.

Usage: check_locale_calls.py [SOURCE_DIR]; exits 1 when it finds one.
check_locale_calls.py --self-test checks the patterns on known lines.
"""
import os
import re
import sys

CALLS = re.compile(
    r'(?<![\w.>:])(?:std::|::)?'
    r'(toupper|tolower|isalnum|isalpha|isdigit|isspace|isupper|islower|ispunct|isxdigit|isprint|'
    r'iscntrl|isgraph|isblank|strtod|strtof|strtold|atof|stod|stof|stold|strcoll|strxfrm|strerror|'
    r'strcasecmp|strncasecmp|setlocale)\s*\(')
FLOAT_FORMAT = re.compile(r'printf\s*\([^;]*"[^"]*%[-+ #0]*[0-9*]*(?:\.[0-9*]+)?[aAeEfFgG]')
COMMENT = re.compile(r'^\s*//')


def findings(line):
    if COMMENT.match(line):
        return []
    found = [m.group(1) for m in CALLS.finditer(line)]
    if FLOAT_FORMAT.search(line):
        found.append('printf with a floating-point conversion')
    return found


def self_test():
    bad = ['c = std::toupper(c);', 'if (isdigit(c))', 'double d = std::strtod(s, nullptr);',
           'std::snprintf(buf, sizeof buf, "%.15G", d);', 'auto n = std::stod(t);', 'return ::strerror(e);']
    good = ['c = AsciiUpper(c);', 'IsAsciiDigit(c)', 'ReadDecimal(s)', 'std::snprintf(buf, 9, "%04d", y);',
            'return ::strerror_l(err, c_locale);', '// std::toupper follows the locale', 'x.isdigit(c)']
    failures = [l for l in bad if not findings(l)] + [l for l in good if findings(l)]
    for l in failures:
        print('self-test: wrong verdict on: ' + l)
    return 1 if failures else 0


def main(root):
    problems = 0
    for top in ('src', 'include'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not re.search(r'\.(h|cpp|inc)$', name):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        for what in findings(line):
                            problems += 1
                            print('%s:%d: %s follows the host\'s locale' % (os.path.relpath(path, root), number, what))
    return 1 if problems else 0


if __name__ == '__main__':
    if sys.argv[1:] == ['--self-test']:
        sys.exit(self_test())
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
