#include "exporters/aaf/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <optional>

namespace tapegrove::testkit {

namespace {

const char* const kOleScript = R"PY(
import json, sys, warnings
warnings.simplefilter('ignore')
import olefile
path, limit = sys.argv[1], int(sys.argv[2])
ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_FATAL)
# The writer puts AAF's class identifier and a transaction signature of 1 in
# the header on purpose; anything else olefile finds is a fault.
expected = ('CLSID in OLE header', 'transaction_signature_number>0')
issues = [str(m) for (e, m) in ole.parsing_issues if not any(x in str(m) for x in expected)]
if issues:
    sys.exit('defects: ' + '; '.join(issues))
out = {'entries': [], 'root_clsid': ole.root.clsid, 'mini_size': ole.root.size}
for entry in ole.listdir(streams=True, storages=True):
    name = '/'.join(entry)
    kind = ole.get_type(entry)
    item = {'path': name, 'type': kind}
    if kind == olefile.STGTY_STREAM:
        size = ole.get_size(entry)
        item['size'] = size
        if size <= limit:
            data = ole.openstream(entry).read()
            assert len(data) == size
            item['data'] = data.hex()
    else:
        item['clsid'] = ole.getclsid(entry)
    out['entries'].append(item)
ole.close()
json.dump(out, sys.stdout)
)PY";

const char* const kDefinitionsScript = R"PY(
import json, struct, sys, uuid, warnings
warnings.simplefilter('ignore')
import olefile
ole = olefile.OleFileIO(sys.argv[1])
def properties(entry):
    data = ole.openstream(entry + ['properties']).read()
    count = struct.unpack_from('<H', data, 2)[0]
    at, out = 4 + 6 * count, {}
    for i in range(count):
        pid, form, size = struct.unpack_from('<HHH', data, 4 + 6 * i)
        out[pid] = data[at:at + size]
        at += size
    return out
text = lambda v: v.decode('utf-16-le').rstrip('\0')
auid = lambda v: str(uuid.UUID(bytes_le=bytes(v)))
storages = ole.listdir(streams=False, storages=True)
classes, objects = {}, {}
for entry in storages:
    if not ole.exists('/'.join(entry + ['properties'])):
        continue
    if entry[0] == 'MetaDictionary-1':
        if len(entry) != 2 or not entry[1].startswith('ClassDefinitions-3{'):
            continue
        p = properties(entry)
        members = {}
        for sub in storages:
            if len(sub) == 3 and sub[:2] == entry and sub[2].startswith('Properties-9{'):
                q = properties(sub)
                members[text(q[6])] = {'id': auid(q[5]), 'pid': struct.unpack('<H', q[13])[0],
                                       'type': auid(q[11]), 'optional': q[12] == b'\x01'}
        classes[text(p[6])] = {'id': auid(p[5]), 'properties': members}
    else:
        pids = objects.setdefault(ole.getclsid(entry).lower(), set())
        pids.update(properties(entry).keys())
ole.close()
json.dump({'classes': classes, 'objects': {k: sorted(v) for k, v in objects.items()}}, sys.stdout)
)PY";

QByteArray clsidBytes(const QString& text)
{
    // olefile prints class identifiers in the usual GUID text form.
    if (text.isEmpty())
        return QByteArray(16, '\0');
    const QByteArray hex = text.toLatin1().replace("-", "");
    const QByteArray b = QByteArray::fromHex(hex);
    QByteArray out(16, '\0');
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16 && b.size() == 16; ++i)
        out[i] = b[order[i]];
    return out;
}

// The JSON that one of the scripts above prints for `arguments`; nothing, with
// its complaint in `error`, when it fails.
std::optional<QJsonObject> runScript(const char* script, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = QString::fromUtf8(process.readAllStandardError());
        return std::nullopt;
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

OleReport readOle(const QString& path, qint64 contentLimit)
{
    OleReport report;
    const std::optional<QJsonObject> answer =
        runScript(kOleScript, {path, QString::number(contentLimit)}, report.error);
    if (!answer)
        return report;
    const QJsonObject& object = *answer;
    report.rootClsid = clsidBytes(object.value(QStringLiteral("root_clsid")).toString());
    report.miniStreamSize = object.value(QStringLiteral("mini_size")).toInteger();
    for (const QJsonValue& value : object.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject item = value.toObject();
        const QString name = item.value(QStringLiteral("path")).toString();
        report.order << name;
        if (item.contains(QStringLiteral("size"))) {
            QByteArray data = QByteArray::fromHex(item.value(QStringLiteral("data")).toString().toLatin1());
            if (!item.contains(QStringLiteral("data")))
                data = QByteArray();
            report.streams.insert(name, data);
        } else {
            report.clsids.insert(name, clsidBytes(item.value(QStringLiteral("clsid")).toString()));
        }
    }
    report.ok = true;
    return report;
}

DefinitionReport readDefinitions(const QString& path)
{
    DefinitionReport report;
    const std::optional<QJsonObject> answer = runScript(kDefinitionsScript, {path}, report.error);
    if (!answer)
        return report;
    const QJsonObject& object = *answer;
    const QJsonObject classes = object.value(QStringLiteral("classes")).toObject();
    for (auto c = classes.begin(); c != classes.end(); ++c) {
        DefinitionReport::ClassDefinition definition;
        definition.id = c.value().toObject().value(QStringLiteral("id")).toString();
        const QJsonObject properties = c.value().toObject().value(QStringLiteral("properties")).toObject();
        for (auto p = properties.begin(); p != properties.end(); ++p) {
            const QJsonObject item = p.value().toObject();
            definition.properties.insert(
                p.key(),
                {item.value(QStringLiteral("id")).toString(), item.value(QStringLiteral("pid")).toInt(),
                 item.value(QStringLiteral("type")).toString(), item.value(QStringLiteral("optional")).toBool()});
        }
        report.classes.insert(c.key(), definition);
    }
    const QJsonObject objects = object.value(QStringLiteral("objects")).toObject();
    for (auto o = objects.begin(); o != objects.end(); ++o) {
        QList<int> pids;
        for (const QJsonValue& pid : o.value().toArray())
            pids << pid.toInt();
        report.objectPids.insert(o.key(), pids);
    }
    report.ok = !report.classes.isEmpty();
    return report;
}

const Property* Properties::find(std::uint16_t pid) const
{
    for (const Property& property : list)
        if (property.pid == pid)
            return &property;
    return nullptr;
}

QByteArray Properties::value(std::uint16_t pid) const
{
    const Property* property = find(pid);
    return property ? property->value : QByteArray();
}

std::uint64_t le(const QByteArray& bytes, qsizetype offset, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

Properties parseProperties(const QByteArray& stream)
{
    Properties result;
    if (stream.size() < 4 || static_cast<std::uint8_t>(stream[0]) != 0x4C || stream[1] != 0x20)
        return result;
    const auto count = static_cast<qsizetype>(le(stream, 2, 2));
    qsizetype valueAt = 4 + 6 * count;
    if (stream.size() < valueAt)
        return result;
    for (qsizetype i = 0; i < count; ++i) {
        Property property;
        property.pid = static_cast<std::uint16_t>(le(stream, 4 + 6 * i, 2));
        property.form = static_cast<std::uint16_t>(le(stream, 6 + 6 * i, 2));
        const auto length = static_cast<qsizetype>(le(stream, 8 + 6 * i, 2));
        if (valueAt + length > stream.size())
            return Properties{};
        property.value = stream.mid(valueAt, length);
        valueAt += length;
        result.list.push_back(property);
    }
    result.ok = valueAt == stream.size();
    return result;
}

QString aafText(const QByteArray& value)
{
    if (value.size() < 2)
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(value.constData()), value.size() / 2 - 1);
}

QByteArray pcmWav(int channels, int rate, int bits, const QByteArray& samples)
{
    QByteArray out;
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&out](std::uint16_t v) {
        out.append(static_cast<char>(v & 0xFF));
        out.append(static_cast<char>(v >> 8));
    };
    const int align = channels * bits / 8;
    out.append("RIFF");
    u32(static_cast<std::uint32_t>(36 + samples.size() + samples.size() % 2));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * align));
    u16(static_cast<std::uint16_t>(align));
    u16(static_cast<std::uint16_t>(bits));
    out.append("data");
    u32(static_cast<std::uint32_t>(samples.size()));
    out.append(samples);
    if (samples.size() % 2)
        out.append('\0');
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write fixture %s", qPrintable(path));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tapegrove::testkit
