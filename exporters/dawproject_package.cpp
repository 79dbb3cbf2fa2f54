#include "exporters/dawproject_exporter.h"
#include "exporters/zip_file_sources.h"

#include "base/errors.h"
#include "base/exclusive_file.h"
#include "base/number_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <zip.h>

#include <fcntl.h>
#include <stdio.h>
#include <cerrno>
#include <cstring>

namespace tapegrove {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void moveFailed(const QString& from, int error)
{
    throw ArchiveError(QStringLiteral("Falha ao mover ") + from + QStringLiteral(": ") + systemReason(error)
                       + QLatin1Char('.'));
}

// A name an archive may hold: relative, with "/" as its only separator and no
// step out of the archive.
bool safeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part == QLatin1String("..") || part == QLatin1String(".") || (part.isEmpty() && i + 1 < parts.size()))
            return false;
    }
    return true;
}

// A track's archive path: "audio/" and one plain file name.
bool safeZipPath(const QString& zipPath)
{
    return safeEntryName(zipPath) && zipPath.startsWith(QLatin1String("audio/")) && zipPath.count(QLatin1Char('/')) == 1
           && zipPath.size() > 6;
}

[[noreturn]] void zipFailed(int code)
{
    throw ArchiveError(QStringLiteral("Falha ao compactar o DAWproject (zip ") + integerText(code)
                       + QStringLiteral(")."));
}

// Width variants folded to their plain forms, diacritical marks removed.
QString foldToBase(const QString& text)
{
    QString widened;
    for (const char32_t scalar : text.toUcs4()) {
        const auto tag = QChar::decompositionTag(scalar);
        if (tag == QChar::Wide || tag == QChar::Narrow)
            widened += QChar::decomposition(scalar);
        else
            widened += QStringView(QChar::fromUcs4(scalar));
    }
    QString folded;
    for (const QChar c : widened.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded;
}

} // namespace

QString DAWProjectExporter::packageName(const QString& source, QSet<QString>& used)
{
    const QString stem = QFileInfo(source).completeBaseName();
    QString name;
    for (const char32_t scalar : foldToBase(stem).toUcs4()) {
        const bool plain = (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z')
                           || (scalar >= U'0' && scalar <= U'9') || scalar == U'_' || scalar == U'-';
        name += plain ? QChar(static_cast<char16_t>(scalar)) : QLatin1Char('_');
    }
    while (name.contains(QLatin1String("__")))
        name.replace(QLatin1String("__"), QLatin1String("_"));
    while (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("audio");
    name = name.left(80);
    QString candidate = name;
    for (std::int64_t n = 2; used.contains(candidate.toLower()); ++n)
        candidate = name + QLatin1Char('_') + integerText(n);
    used.insert(candidate.toLower());
    return QStringLiteral("audio/") + candidate + QStringLiteral(".wav");
}

void DAWProjectExporter::zip(const QString& folder, const QString& to, const std::function<bool()>& cancelled)
{
    // The entries as an archiver run inside `folder` on "project.xml metadata.xml audio" lists them.
    struct Entry {
        QString name;
        QString path; // empty for a folder
    };
    std::vector<Entry> entries = {
        {QStringLiteral("project.xml"), folder + QStringLiteral("/project.xml")},
        {QStringLiteral("metadata.xml"), folder + QStringLiteral("/metadata.xml")},
        {QStringLiteral("audio/"), QString()},
    };
    const QString audio = folder + QStringLiteral("/audio");
    QStringList inside;
    QDirIterator walk(audio, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        inside.append(walk.next());
    inside.sort();
    for (const QString& path : inside) {
        const QString name = QStringLiteral("audio/") + QDir(audio).relativeFilePath(path);
        if (QFileInfo(path).isDir())
            entries.push_back({name + QLatin1Char('/'), QString()});
        else
            entries.push_back({name, path});
    }
    for (const Entry& entry : entries)
        require(safeEntryName(entry.name),
                QStringLiteral("Nome impróprio para o DAWproject: ") + entry.name + QLatin1Char('.'));

    const QFileInfo target(to);
    const QString temporary = target.absolutePath() + QStringLiteral("/.")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                              + QStringLiteral(".dawproject.partial");
    const QByteArray nativeTemporary = QFile::encodeName(temporary);
    std::vector<char> readBuffer; // shared by the entries, outlives the archive
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = ZipFileSources::output(temporary, &error);
    zip_t* archive = file ? zip_open_from_source(file, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (file)
            zip_source_free(file);
        zipFailed(code);
    }
    zip_error_fini(&error);
    const auto abandon = [&](int error) {
        zip_discard(archive);
        ::unlink(nativeTemporary.constData());
        // libzip may pass a source's failure on under a code of its own.
        if (error == ZIP_ER_CANCELLED || (cancelled && cancelled()))
            throw CancellationError();
        zipFailed(error);
    };
    for (const Entry& entry : entries) {
        if (cancelled && cancelled())
            abandon(ZIP_ER_CANCELLED);
        const QByteArray name = entry.name.toUtf8();
        if (entry.path.isEmpty()) {
            QByteArray bare = name;
            bare.chop(1);
            if (zip_dir_add(archive, bare.constData(), ZIP_FL_ENC_UTF_8) < 0)
                abandon(zip_error_code_zip(zip_get_error(archive)));
            continue;
        }
        // A missing document fails here, before anything is written.
        if (!QFileInfo(entry.path).isFile())
            abandon(ZIP_ER_NOENT);
        zip_source_t* source = ZipFileSources::input(archive, entry.path, readBuffer, &cancelled);
        if (!source)
            abandon(ZIP_ER_OPEN);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            abandon(zip_error_code_zip(zip_get_error(archive)));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) < 0)
            abandon(zip_error_code_zip(zip_get_error(archive)));
    }
    if (zip_close(archive) < 0)
        abandon(zip_error_code_zip(zip_get_error(archive)));
    if (::rename(nativeTemporary.constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        ::unlink(nativeTemporary.constData());
        throw ArchiveError(QStringLiteral("Falha ao mover para ") + to + QStringLiteral(": ") + systemReason(error)
                           + QLatin1Char('.'));
    }
}

void DAWProjectExporter::package(const QString& root, const std::vector<Track>& tracks, const QString& audioFolder,
                                 const QString& to, const std::function<bool()>& cancelled)
{
    for (const Track& track : tracks)
        require(safeZipPath(track.zipPath),
                QStringLiteral("Nome impróprio para o DAWproject: ") + track.zipPath + QLatin1Char('.'));

    const QString staging = root + QStringLiteral("/.pacote");
    // A link in its place is removed, never followed.
    if (QFileInfo(staging).isSymLink() || QFileInfo(staging).isFile())
        QFile::remove(staging);
    else if (QFileInfo::exists(staging))
        QDir(staging).removeRecursively();
    const QString stagedAudio = staging + QStringLiteral("/audio");
    require(QDir().mkpath(stagedAudio),
            QStringLiteral("Não foi possível criar a pasta ") + stagedAudio + QLatin1Char('.'));

    // Moves never replace: two tracks with one archive name must not lose a WAV.
    std::vector<std::pair<QString, QString>> moved; // (new place, old place)
    try {
        for (const Track& track : tracks) {
            const QString place = staging + QLatin1Char('/') + track.zipPath;
            if (const int error = moveNoReplace(track.source, place))
                moveFailed(track.source, error);
            moved.emplace_back(place, track.source);
        }
        for (const char* document : {"project.xml", "metadata.xml"}) {
            const QString from = root + QLatin1Char('/') + QLatin1String(document);
            if (const int error = moveNoReplace(from, staging + QLatin1Char('/') + QLatin1String(document)))
                moveFailed(from, error);
        }
        zip(staging, to, cancelled);
    } catch (...) {
        for (const auto& [place, old] : moved)
            moveNoReplace(place, old);
        throw;
    }
    QDir(staging).removeRecursively();
    // Never the folder that holds the archive itself.
    const QString audioPath = QDir(audioFolder).canonicalPath();
    const QString archiveFolder = QFileInfo(to).canonicalPath();
    if (!audioPath.isEmpty() && archiveFolder != audioPath && !archiveFolder.startsWith(audioPath + QLatin1Char('/')))
        QDir(audioPath).removeRecursively();
}

} // namespace tapegrove
