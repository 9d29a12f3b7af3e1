#!/usr/bin/env bash
# Builds part of the demo data set with MKBASES.EXE and reads it back with an independent DBF
# reader (Debian's python3-dbf): the company, the accounts, the movements with their memos and
# the users, whose stored passwords must unscramble to the ones MKBASES showed.
#   read_back.sh WINE_RUN --arch=x86|x64 MKBASES.EXE
set -euo pipefail
wine_run=$1 arch_arg=$2 mkbases=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out=$("$wine_run" "$arch_arg" "$mkbases" --demo "Z:${dir//\//\\}" NEGOCIOS USUARIOS CUEN_LIB ENTIDA ENC_LIB)
echo "$out"
printf '%s\n' "$out" | grep '^Usuario ' > "$dir/shown.txt"
/usr/bin/python3 - "$dir" <<'PY'
import os, sys, dbf
folder = sys.argv[1]
# Windows finds "X.fpt" for "X.DBF" whatever the case; the reader on Linux needs the same case.
for name in os.listdir(folder + '/BASES'):
    base, ext = os.path.splitext(name)
    if ext in ('.fpt', '.cdx'):
        os.symlink(name, folder + '/BASES/' + base + ext.upper())
# (login, password) in the order the users were made, from lines "Usuario LOGIN: clave PASSWORD"
# (each company has its own supervisor, so a login can come twice).
shown = []
for line in open(folder + '/shown.txt'):
    words = line.split()
    shown.append((words[1].rstrip(':'), words[-1]))
def rows(name):
    t = dbf.Table(folder + '/BASES/' + name + '.DBF', codepage='cp1252')
    t.open()
    try:
        return [dict((f, r[f]) for f in t.field_names) for r in t]
    finally:
        t.close()
company = rows('NEGOCIOS')
assert [c['descrip'].strip() for c in company] == ['Hotel Demostración S.A.', 'Hotel Demostración Playa S.A.'], company
assert len(rows('CUEN_LIB')) == 2 and len(rows('ENTIDA')) == 2
first = [m for m in rows('ENC_LIB')
         if m['movimiento'].strip() == 'LB000001' and m['banco'].strip() == 'BNCR']
assert len(first) == 1, first
assert first[0]['descrip'].split('\r\n')[1] == 'Semana del 24 al 30 de noviembre', first
users = rows('USUARIOS')
assert [u['nombre'].strip() for u in users] == [login for login, _ in shown], (users, shown)
for u, (login, password) in zip(users, shown):
    stored = u['password'].rstrip()
    plain = ''.join(chr(ord(c) ^ (i + 1)) for i, c in enumerate(stored))
    assert u['adasipa'] == 1, u
    assert plain == password, (login, plain)
    assert stored != plain
print('read back: company, accounts, movements and', len(users), 'users')
PY
