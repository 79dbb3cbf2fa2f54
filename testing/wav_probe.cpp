#include "testing/wav_probe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tapegrove::testkit {

namespace {

const char* const kScript = R"PY(
import json, struct, sys, wave
path = sys.argv[1]
out = {}
with wave.open(path, 'rb') as w:
    out['channels'] = w.getnchannels()
    out['rate'] = w.getframerate()
    out['width'] = w.getsampwidth()
    out['frames'] = w.getnframes()
    out['data'] = w.readframes(w.getnframes()).hex()
chunks = []
with open(path, 'rb') as f:
    riff, size, wave_id = struct.unpack('<4sI4s', f.read(12))
    assert riff == b'RIFF' and wave_id == b'WAVE'
    while True:
        head = f.read(8)
        if len(head) < 8:
            break
        cid, csize = struct.unpack('<4sI', head)
        body = f.read(csize) if cid != b'data' else b''
        if cid == b'data':
            f.seek(csize, 1)
        if csize % 2:
            f.seek(1, 1)
        chunks.append([cid.decode('latin-1'), body.hex()])
out['chunks'] = chunks
json.dump(out, sys.stdout)
)PY";

QString run(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(": ") + QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

WavReport inspectWav(const QString& path)
{
    WavReport report;
    const QString json = run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), QString::fromUtf8(kScript), path}, &report.error);
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    report.channels = object.value(QStringLiteral("channels")).toInt();
    report.sampleRate = object.value(QStringLiteral("rate")).toInt();
    report.sampleWidth = object.value(QStringLiteral("width")).toInt();
    report.frames = object.value(QStringLiteral("frames")).toInteger();
    report.frameBytes = QByteArray::fromHex(object.value(QStringLiteral("data")).toString().toLatin1());
    for (const QJsonValue& chunk : object.value(QStringLiteral("chunks")).toArray()) {
        const QString id = chunk.toArray().at(0).toString();
        report.chunkOrder << id;
        report.chunks.insert(id, QByteArray::fromHex(chunk.toArray().at(1).toString().toLatin1()));
    }

    const auto soxi = [&](const char* option) {
        return run(QStringLiteral("soxi"), {QString::fromLatin1(option), path}, &report.error);
    };
    report.soxiChannels = soxi("-c").toInt();
    report.soxiRate = soxi("-r").toInt();
    report.soxiBits = soxi("-b").toInt();
    report.soxiSamples = soxi("-s").toLongLong();
    report.soxiEncoding = soxi("-e");
    report.ok = report.error.isEmpty();
    return report;
}

std::uint64_t littleEndian(const QByteArray& bytes, qsizetype offset, int width)
{
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

} // namespace tapegrove::testkit
