#include "model/image_loader.h"

#include "archive/archive_image.h"
#include "archive/disc_image.h"
#include "base/errors.h"
#include "base/number_text.h"
#include "model/model_text.h"
#include "model/name_store.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace tapegrove {

namespace {

// The extension of the file actually read, for an accepted extension (lower case).
QString dataExtension(const QString& lowerExtension)
{
    if (lowerExtension == QLatin1String("ibp") || lowerExtension == QLatin1String("ibq"))
        return QStringLiteral("ibq");
    if (lowerExtension == QLatin1String("vsimg") || lowerExtension == QLatin1String("vsmap"))
        return QStringLiteral("vsimg");
    if (lowerExtension == QLatin1String("iso") || lowerExtension == QLatin1String("cue"))
        return QStringLiteral("iso");
    return {};
}

QString dataFile(const QString& path)
{
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString suffix = info.suffix();
    const QString target = dataExtension(suffix.toLower());
    if (suffix.toLower() == target)
        return absolute;
    // The loader's own rule, so that the list names the file the loader reads.
    return DiscImage::partnerPath(absolute, target);
}

QString describe(const std::exception& error)
{
    if (const auto* archiveError = dynamic_cast<const ArchiveError*>(&error))
        return archiveError->message();
    return QString::fromLocal8Bit(error.what());
}

QString folderName(const QString& path)
{
    return QFileInfo(path).dir().dirName();
}

} // namespace

QStringList ImageLoader::acceptedPaths(const QStringList& paths)
{
    QStringList accepted;
    for (const QString& path : paths) {
        if (!dataExtension(QFileInfo(path).suffix().toLower()).isEmpty())
            accepted.append(path);
    }
    return accepted;
}

QStringList ImageLoader::dataFiles(const QStringList& accepted)
{
    QStringList files;
    for (const QString& path : accepted)
        files.append(dataFile(path));
    files.sort();
    files.removeDuplicates();
    return files;
}

LoadOutcome ImageLoader::run(LoadRequest request, const std::function<void(double)>& progress,
                             const std::function<void(const QString&)>& status)
{
    LoadOutcome outcome;
    QStringList& messages = outcome.messages;
    const PendingVolumes pendingAtStart = request.pending;
    PendingVolumes pending = std::move(request.pending);
    std::vector<ArchiveVolume> standalone;

    // Phase one: read every file.
    const qsizetype count = request.paths.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = request.paths[i];
        try {
            ArchiveVolume volume = ArchiveImage::loadVolume(path);
            if (volume.total() < 2) {
                standalone.push_back(std::move(volume));
            } else {
                std::vector<ArchiveVolume>& set = pending[volume.backupID()];
                const int index = volume.index();
                const bool known = std::any_of(set.begin(), set.end(),
                                               [&](const ArchiveVolume& disc) { return disc.index() == index; });
                if (!known)
                    set.push_back(std::move(volume));
            }
        } catch (const std::exception& error) {
            messages.append(QStringLiteral("ERRO — ") + path + QStringLiteral(": ") + describe(error));
        }
        progress(static_cast<double>(i + 1) / static_cast<double>(count) * 0.5);
    }

    // Phase two: join the complete sets, keep the others waiting.
    std::vector<ArchiveVolume> newDiscs;
    for (auto& [backupID, discs] : pending) {
        if (discs.empty())
            continue;
        const int total = discs.front().total();
        std::set<int> indices;
        for (const ArchiveVolume& disc : discs)
            indices.insert(disc.index());

        if (static_cast<std::int64_t>(discs.size()) == total) {
            status(ModelText::withCount("Juntando backup em %lld CDs…", total));
            std::sort(discs.begin(), discs.end(),
                      [](const ArchiveVolume& a, const ArchiveVolume& b) { return a.index() < b.index(); });
            std::vector<std::pair<QString, QStringList>> urlsAndParts;
            for (const ArchiveVolume& disc : discs)
                urlsAndParts.emplace_back(disc.url, disc.parts);
            try {
                // Handed over, so that each disc's bytes can go once copied.
                ArchiveVolume joined = ArchiveImage::join(std::move(discs));
                standalone.push_back(std::move(joined));
                QStringList folders;
                for (const auto& [url, parts] : urlsAndParts) {
                    outcome.consumed.insert(parts.begin(), parts.end());
                    folders.append(folderName(url));
                }
                messages.append(ModelText::withCount("Backup em %lld CDs juntado: ", total)
                                + folders.join(QStringLiteral(" + ")));
            } catch (const std::exception& error) {
                messages.append(QStringLiteral("ERRO ao juntar os CDs do backup ") + backupID + QStringLiteral(": ")
                                + describe(error));
            }
            continue;
        }

        QStringList missing;
        for (int k = 0; k < total; ++k) {
            if (!indices.count(k))
                missing.append(integerText(k + 1));
        }
        messages.append(ModelText::withCount("Backup em %lld CDs incompleto (", total) + folderName(discs.front().url)
                        + ModelText::text("): falta(m) o(s) disco(s) ") + missing.join(QStringLiteral(", "))
                        + ModelText::text(". Adicione as outras imagens para juntar."));
        const auto before = pendingAtStart.find(backupID);
        for (const ArchiveVolume& disc : discs) {
            const bool wasPending =
                before != pendingAtStart.end()
                && std::any_of(before->second.begin(), before->second.end(),
                               [&](const ArchiveVolume& old) { return old.index() == disc.index(); });
            if (!wasPending)
                newDiscs.push_back(disc);
        }
        outcome.stillPending.emplace(backupID, std::move(discs));
    }

    std::optional<std::map<QString, SavedNames>> names;
    // Phase three: open the images. A disc of an incomplete set is opened on
    // its own too, so its songs can be listed before the set is complete.
    for (std::size_t i = 0; i < standalone.size() + newDiscs.size(); ++i) {
        ArchiveVolume& volume = i < standalone.size() ? standalone[i] : newDiscs[i - standalone.size()];
        const QString url = volume.url;
        const bool laterDisc = volume.total() > 1 && volume.index() > 0;
        ImageRef image;
        try {
            image = std::make_shared<const ArchiveImage>(std::move(volume));
        } catch (const std::exception& error) {
            // Later discs of a set rarely stand alone; their failure is expected.
            if (!laterDisc)
                messages.append(QStringLiteral("ERRO — ") + url + QStringLiteral(": ") + describe(error));
            continue;
        }
        if (request.knownDigests.count(image->digest())) {
            messages.append(ModelText::text("Duplicata ignorada: ") + url);
            continue;
        }
        request.knownDigests.insert(image->digest());
        // Songs that could not be assembled are named, so a damaged song is
        // never lost without a word. A later disc opened alone stays silent, as
        // its failures do.
        if (!laterDisc) {
            for (const QString& skipped : image->skippedSongs())
                messages.append(image->folderLabel() + QStringLiteral(": ") + skipped);
        }
        // Read once for the whole run: once per song would make a long list quadratic.
        if (!names && !image->projects().empty())
            names = NameStore::loadAll();
        for (const MusicProject& project : image->projects())
            outcome.results.push_back(ProjectChoice{image, NameStore::apply(project, *names)});
        messages.append(image->folderLabel() + QStringLiteral(": ")
                        + integerText(static_cast<std::int64_t>(image->projects().size()))
                        + ModelText::text(" projeto(s)."));
    }
    return outcome;
}

} // namespace tapegrove
