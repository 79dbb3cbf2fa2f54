#!/usr/bin/env python3
"""Turns the readable AAF schema table into the record list the exporter
installs into every file, zlib-compressed, as a C++ source.

usage: make_schema.py <output.cpp> <table>...

The tables are read in order, as if they were one.

Record: UInt8 parent level, UInt8 kind (1 storage, 0 stream), UInt8 name
length, UInt32 payload length, the UTF-8 name, the payload (a storage's
16-byte class identifier, or a stream's bytes).
"""
import shlex
import struct
import sys
import uuid
import zlib

SUFFIX_STRONG = 0x22
SIMPLE = 0x82
STRONG_SET = 0x3A
WEAK = 0x02
WEAK_VECTOR = 0x12

# The meta classes of the definitions themselves.
META_CLASS = {
    'MetaDictionary': '0d010101-0225-0000-060e-2b3402060101',
    'ClassDefinition': '0d010101-0201-0000-060e-2b3402060101',
    'PropertyDefinition': '0d010101-0202-0000-060e-2b3402060101',
    'integer': '0d010101-0204-0000-060e-2b3402060101',
    'strongref': '0d010101-0205-0000-060e-2b3402060101',
    'weakref': '0d010101-0206-0000-060e-2b3402060101',
    'enum': '0d010101-0207-0000-060e-2b3402060101',
    'fixedarray': '0d010101-0208-0000-060e-2b3402060101',
    'vararray': '0d010101-0209-0000-060e-2b3402060101',
    'set': '0d010101-020a-0000-060e-2b3402060101',
    'string': '0d010101-020b-0000-060e-2b3402060101',
    'stream': '0d010101-020c-0000-060e-2b3402060101',
    'record': '0d010101-020d-0000-060e-2b3402060101',
    'rename': '0d010101-020e-0000-060e-2b3402060101',
    'extenum': '0d010101-0220-0000-060e-2b3402060101',
    'indirect': '0d010101-0221-0000-060e-2b3402060101',
    'opaque': '0d010101-0222-0000-060e-2b3402060101',
    'character': '0d010101-0223-0000-060e-2b3402060101',
    'Dictionary': '0d010101-0101-2200-060e-2b3402060101',
    'DataDefinition': '0d010101-0101-1b00-060e-2b3402060101',
    'ContainerDefinition': '0d010101-0101-2000-060e-2b3402060101',
    'CodecDefinition': '0d010101-0101-1f00-060e-2b3402060101',
}


# A character type of any width has its own meta class, with its size as a
# property.
GENERIC_CHARACTER_CLASS = 'TypeDefinitionGenericCharacter'


def auid(text):
    """A UUID text in AAF's byte order: first three groups little-endian."""
    return uuid.UUID(text).bytes_le


def aaf_string(text):
    return text.encode('utf-16-le') + b'\0\0'


def u8(v):
    return struct.pack('<B', v)


def u16(v):
    return struct.pack('<H', v)


def u32(v):
    return struct.pack('<I', v)


def i64(v):
    return struct.pack('<q', v)


def properties(props):
    """A "properties" stream: (pid, form, value) sorted by pid."""
    props = sorted(props, key=lambda p: p[0])
    head = b'\x4c\x20' + u16(len(props))
    body = b''
    for pid, form, value in props:
        if len(value) > 0xFFFF:
            raise SystemExit('property value too long: %04x' % pid)
        head += u16(pid) + u16(form) + u16(len(value))
        body += value
    return head + body


def weak(tag, key_pid, key):
    return u16(tag) + u16(key_pid) + u8(16) + key


def set_index(key_pid, keys):
    out = u32(len(keys)) + u32(len(keys)) + u32(0xFFFFFFFF) + u16(key_pid) + u8(16)
    for i, key in enumerate(keys):
        out += u32(i) + u32(1) + key
    return out


def weak_vector_index(tag, key_pid, keys):
    return u32(len(keys)) + u16(tag) + u16(key_pid) + u8(16) + b''.join(keys)


def element(collection, i):
    return '%s{%x}' % (collection, i)


class Schema:
    def __init__(self):
        self.classes = []      # dicts: name, id, parent, concrete, props
        self.types = []        # dicts: kind, name, id, args
        self.datadefs = []     # (name, id, description)
        self.containers = []
        self.codecs = []       # (name, id, description, file class, [data defs])

    def parse(self, path):
        current = None
        with open(path, encoding='utf-8') as f:
            for number, raw in enumerate(f, 1):
                line = raw.split('#', 1)[0].rstrip()
                if not line.strip():
                    continue
                words = shlex.split(line)
                try:
                    if raw[0] in ' \t':
                        pid, name, ident, type_name, usage = words[:5]
                        current['props'].append({'pid': int(pid, 16), 'name': name, 'id': ident,
                                                 'type': type_name, 'optional': usage == 'optional',
                                                 'unique': 'unique' in words[5:]})
                        continue
                    what = words[0]
                    if what == 'class':
                        current = {'name': words[1], 'id': words[2], 'parent': words[3],
                                   'concrete': words[4] == 'concrete', 'props': []}
                        self.classes.append(current)
                    elif what == 'type':
                        self.types.append({'kind': words[1], 'name': words[2], 'id': words[3], 'args': words[4:]})
                    elif what == 'datadef':
                        self.datadefs.append((words[1], words[2], words[3] if len(words) > 3 else ''))
                    elif what == 'containerdef':
                        self.containers.append((words[1], words[2], words[3] if len(words) > 3 else ''))
                    elif what == 'codecdef':
                        self.codecs.append((words[1], words[2], words[5] if len(words) > 5 else '', words[3],
                                            words[4].split(',')))
                    else:
                        raise ValueError('unknown line kind ' + what)
                except (IndexError, ValueError) as error:
                    raise SystemExit('%s:%d: %s' % (path, number, error))

    def check(self):
        classes = {c['name']: c for c in self.classes}
        types = {t['name']: t for t in self.types}
        for kind, names in (('class', [c['name'] for c in self.classes]), ('type', [t['name'] for t in self.types]),
                            ('definition', [d[0] for d in self.datadefs + self.containers + self.codecs])):
            seen = set()
            for name in names:
                if name in seen:
                    raise SystemExit('%s defined twice: %s' % (kind, name))
                seen.add(name)
        for c in self.classes:
            pids = [p['pid'] for p in c['props']]
            if len(pids) != len(set(pids)):
                raise SystemExit('class %s: a local identifier used twice' % c['name'])
        ids = set()
        for c in self.classes:
            if c['parent'] not in classes:
                raise SystemExit('class %s: unknown parent %s' % (c['name'], c['parent']))
            for p in c['props']:
                if p['type'] not in types:
                    raise SystemExit('property %s.%s: unknown type %s' % (c['name'], p['name'], p['type']))
        for ident in [c['id'] for c in self.classes] + [t['id'] for t in self.types] + \
                [p['id'] for c in self.classes for p in c['props']]:
            if ident in ids:
                raise SystemExit('identifier used twice: ' + ident)
            ids.add(ident)
        # The Dictionary's sets are keyed by identifier: a key used twice would
        # make a weak reference to it ambiguous.
        for defs in (self.datadefs, self.containers, self.codecs):
            keys = set()
            for d in defs:
                if auid(d[1]) in keys:
                    raise SystemExit('definition identifier used twice: ' + d[1])
                keys.add(auid(d[1]))
        datadef_names = {d[0] for d in self.datadefs}
        for name, _, _, file_class, datadefs in self.codecs:
            if file_class not in classes:
                raise SystemExit('codec %s: unknown file descriptor class %s' % (name, file_class))
            for d in datadefs:
                if d not in datadef_names:
                    raise SystemExit('codec %s: unknown data definition %s' % (name, d))
        for t in self.types:
            for name in self.classes_named(t):
                if name not in classes:
                    raise SystemExit('type %s: unknown class %s' % (t['name'], name))
            for name in self.types_named(t):
                if name not in types:
                    raise SystemExit('type %s: unknown type %s' % (t['name'], name))
        self.class_ids = {c['name']: c['id'] for c in self.classes}
        self.type_ids = {t['name']: t['id'] for t in self.types}
        self.prop_ids = {c['name'] + '.' + p['name']: p['id'] for c in self.classes for p in c['props']}
        self.prop_ids['Root.MetaDictionary'] = '0d010301-0101-0100-060e-2b3401010102'
        self.prop_ids['Root.Header'] = '0d010301-0102-0100-060e-2b3401010102'
        self.datadef_ids = {n: i for n, i, _ in self.datadefs}
        for t in self.types:
            if t['kind'] == 'weakref':
                for step in t['args'][1].split('/'):
                    if step not in self.prop_ids:
                        raise SystemExit('type %s: unknown property %s in its target set' % (t['name'], step))

    @staticmethod
    def classes_named(t):
        """The classes a type definition refers to."""
        if t['kind'] in ('strongref', 'weakref'):
            return [t['args'][0]]
        if t['kind'] == 'genericcharacter':
            return [GENERIC_CHARACTER_CLASS]
        return []

    @staticmethod
    def types_named(t):
        """The types a type definition refers to."""
        if t['kind'] in ('enum', 'fixedarray', 'vararray', 'set', 'string', 'rename'):
            return [t['args'][0]]
        if t['kind'] == 'record':
            return [a.split(':')[1] for a in t['args']]
        return []

    def meta_class(self, kind):
        if kind == 'genericcharacter':
            return self.class_ids[GENERIC_CHARACTER_CLASS]
        return META_CLASS[kind]

    def character_size(self, size):
        """The generic character's size, as the class declares its property."""
        owner = next(c for c in self.classes if c['name'] == GENERIC_CHARACTER_CLASS)
        prop = next((p for p in owner['props'] if p['name'] == 'CharacterSize'), None)
        if prop is None:
            raise SystemExit('class %s has no CharacterSize' % GENERIC_CHARACTER_CLASS)
        width = next(t for t in self.types if t['name'] == prop['type'])
        if width['kind'] != 'integer':
            raise SystemExit('CharacterSize is not an integer')
        return prop['pid'], int(size).to_bytes(int(width['args'][0]), 'little')

    def class_ref(self, name):
        return weak(0, 0x0005, auid(self.class_ids[name]))

    def type_ref(self, name):
        if name not in self.type_ids:
            raise SystemExit('unknown type ' + name)
        return weak(1, 0x0005, auid(self.type_ids[name]))

    def type_properties(self, t):
        kind, args = t['kind'], t['args']
        props = [(0x0005, SIMPLE, auid(t['id'])), (0x0006, SIMPLE, aaf_string(t['name']))]
        extra = []   # further streams (name, payload)
        if kind == 'integer':
            props += [(0x000F, SIMPLE, u8(int(args[0]))), (0x0010, SIMPLE, u8(1 if args[1] == 'signed' else 0))]
        elif kind == 'strongref':
            props += [(0x0011, WEAK, self.class_ref(args[0]))]
        elif kind == 'weakref':
            target = b''.join(auid(self.prop_ids[step]) for step in args[1].split('/'))
            props += [(0x0012, WEAK, self.class_ref(args[0])), (0x0013, SIMPLE, target)]
        elif kind == 'enum':
            names, values = [], []
            for pair in args[1:]:
                n, v = pair.split('=')
                names.append(n)
                values.append(int(v))
            props += [(0x0014, WEAK, self.type_ref(args[0])),
                      (0x0015, SIMPLE, b''.join(aaf_string(n) for n in names)),
                      (0x0016, SIMPLE, b''.join(i64(v) for v in values))]
        elif kind == 'extenum':
            names, values = [], []
            for pair in args:
                n, v = pair.split('=')
                names.append(n)
                values.append(auid(v))
            props += [(0x001F, SIMPLE, b''.join(aaf_string(n) for n in names)), (0x0020, SIMPLE, b''.join(values))]
        elif kind == 'fixedarray':
            props += [(0x0017, WEAK, self.type_ref(args[0])), (0x0018, SIMPLE, u32(int(args[1])))]
        elif kind == 'vararray':
            props += [(0x0019, WEAK, self.type_ref(args[0]))]
        elif kind == 'set':
            props += [(0x001A, WEAK, self.type_ref(args[0]))]
        elif kind == 'string':
            props += [(0x001B, WEAK, self.type_ref(args[0]))]
        elif kind == 'record':
            members = [a.split(':') for a in args]
            props += [(0x001C, WEAK_VECTOR, aaf_string('MemberTypes-1c')),
                      (0x001D, SIMPLE, b''.join(aaf_string(n) for n, _ in members))]
            extra.append(('MemberTypes-1c index',
                          weak_vector_index(1, 0x0005, [auid(self.type_ids[m]) for _, m in members])))
        elif kind == 'rename':
            props += [(0x001E, WEAK, self.type_ref(args[0]))]
        elif kind == 'genericcharacter':
            pid, value = self.character_size(args[0])
            props += [(pid, SIMPLE, value)]
        elif kind in ('stream', 'indirect', 'opaque', 'character'):
            pass
        else:
            raise SystemExit('unknown type kind ' + kind)
        return props, extra

    def records(self):
        out = []

        def storage(level, name, class_text):
            out.append((level, 1, name, auid(class_text)))

        def stream(level, name, payload):
            out.append((level, 0, name, payload))

        storage(0, 'MetaDictionary-1', META_CLASS['MetaDictionary'])
        for i, c in enumerate(self.classes):
            storage(1, element('ClassDefinitions-3', i), META_CLASS['ClassDefinition'])
            for j, p in enumerate(c['props']):
                storage(2, element('Properties-9', j), META_CLASS['PropertyDefinition'])
                props = [(0x0005, SIMPLE, auid(p['id'])), (0x0006, SIMPLE, aaf_string(p['name'])),
                         (0x000B, SIMPLE, auid(self.type_ids[p['type']])),
                         (0x000C, SIMPLE, u8(1 if p['optional'] else 0)), (0x000D, SIMPLE, u16(p['pid']))]
                if p['unique']:
                    props.append((0x000E, SIMPLE, u8(1)))
                stream(3, 'properties', properties(props))
            stream(2, 'Properties-9 index', set_index(0x0005, [auid(p['id']) for p in c['props']]))
            stream(2, 'properties', properties([
                (0x0005, SIMPLE, auid(c['id'])), (0x0006, SIMPLE, aaf_string(c['name'])),
                (0x0008, WEAK, self.class_ref(c['parent'])), (0x0009, STRONG_SET, aaf_string('Properties-9')),
                (0x000A, SIMPLE, u8(1 if c['concrete'] else 0))]))
        for i, t in enumerate(self.types):
            storage(1, element('TypeDefinitions-4', i), self.meta_class(t['kind']))
            props, extra = self.type_properties(t)
            for name, payload in extra:
                stream(2, name, payload)
            stream(2, 'properties', properties(props))
        stream(1, 'ClassDefinitions-3 index', set_index(0x0005, [auid(c['id']) for c in self.classes]))
        stream(1, 'TypeDefinitions-4 index', set_index(0x0005, [auid(t['id']) for t in self.types]))
        stream(1, 'properties', properties([(0x0003, STRONG_SET, aaf_string('ClassDefinitions-3')),
                                            (0x0004, STRONG_SET, aaf_string('TypeDefinitions-4'))]))

        storage(0, 'Dictionary-3b04', META_CLASS['Dictionary'])

        def definitions(collection, meta, defs):
            for i, (name, ident, description) in enumerate(defs):
                storage(1, element(collection, i), META_CLASS[meta])
                stream(2, 'properties', properties([(0x1B01, SIMPLE, auid(ident)), (0x1B02, SIMPLE, aaf_string(name)),
                                                    (0x1B03, SIMPLE, aaf_string(description))]))
            stream(1, collection + ' index', set_index(0x1B01, [auid(d[1]) for d in defs]))

        definitions('DataDefinitions-2605', 'DataDefinition', self.datadefs)
        definitions('Containe-nitions-2608', 'ContainerDefinition', self.containers)
        for i, (name, ident, description, file_class, datadefs) in enumerate(self.codecs):
            storage(1, element('CodecDefinitions-2607', i), META_CLASS['CodecDefinition'])
            stream(2, 'DataDefinitions-2302 index',
                   weak_vector_index(2, 0x1B01, [auid(self.datadef_ids[d]) for d in datadefs]))
            stream(2, 'properties', properties([
                (0x1B01, SIMPLE, auid(ident)), (0x1B02, SIMPLE, aaf_string(name)),
                (0x1B03, SIMPLE, aaf_string(description)), (0x2301, WEAK, self.class_ref(file_class)),
                (0x2302, WEAK_VECTOR, aaf_string('DataDefinitions-2302'))]))
        stream(1, 'CodecDefinitions-2607 index', set_index(0x1B01, [auid(c[1]) for c in self.codecs]))
        stream(1, 'properties', properties([(0x2605, STRONG_SET, aaf_string('DataDefinitions-2605')),
                                            (0x2607, STRONG_SET, aaf_string('CodecDefinitions-2607')),
                                            (0x2608, STRONG_SET, aaf_string('Containe-nitions-2608'))]))

        paths = [[0x0001, 0x0003], [0x0001, 0x0004], [0x0002, 0x3B04, 0x2605], [0x0002, 0x3B04, 0x2608]]
        values = [v for path in paths for v in path + [0]]
        stream(0, 'referenced properties', b'\x4c' + u16(len(paths)) + u32(len(values))
               + b''.join(u16(v) for v in values))
        return out


def encode(records):
    out = bytearray()
    for level, kind, name, payload in records:
        raw = name.encode('utf-8')
        if not 1 <= len(raw) <= 31:
            raise SystemExit('bad entry name ' + name)
        out += struct.pack('<BBBI', level, kind, len(raw), len(payload)) + raw + payload
    return bytes(out)


def main():
    output, tables = sys.argv[1], sys.argv[2:]
    schema = Schema()
    for table in tables:
        schema.parse(table)
    schema.check()
    records = schema.records()
    data = encode(records)
    packed = zlib.compress(data, 9)
    lines = []
    for start in range(0, len(packed), 20):
        lines.append('    ' + ', '.join('0x%02x' % b for b in packed[start:start + 20]) + ',')
    storages = sum(1 for r in records if r[1] == 1)
    source = '''// Generated from %s by make_schema.py; do not edit.
#include "exporters/aaf/aaf_schema_data.h"

namespace tapegrove::AAFSchemaData {

// %d records (%d storages, %d streams), %d bytes before compression.
const unsigned char compressed[] = {
%s
};
const std::size_t compressedSize = sizeof(compressed);
const std::size_t recordBytes = %d;

} // namespace tapegrove::AAFSchemaData
''' % (', '.join(t.split('/')[-1] for t in tables), len(records), storages, len(records) - storages, len(data), '\n'.join(lines), len(data))
    with open(output, 'w', encoding='utf-8') as f:
        f.write(source)


if __name__ == '__main__':
    main()
