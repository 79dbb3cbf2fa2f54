#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace tapegrove {

// A frame range [first, second) inside a WAV file.
using FrameRange = std::pair<std::int64_t, std::int64_t>;

// One audio track of a Live Set, with the WAV it plays.
struct AlsTrack {
    QString name;           // the track's name, and that of each of its clips
    std::int64_t color = 0; // Live colour index (see AbletonExporter::liveColor)
    bool muted = false;     // written switched off
    QString wav;            // absolute path of the track's WAV file
    std::int64_t sampleRate = 0;
    std::int64_t frames = 0;       // length of the WAV in sample frames
    std::vector<FrameRange> clips; // each becomes one arrangement clip, in order
    std::int64_t offset = 0;       // arrangement position of WAV frame 0, in frames
};

// Writes a Live Set by cloning the first audio track (and its first clip) of a
// template Live Set's XML text and rewriting the copies; everything else in
// the template passes through except tempo, time signature, the identifier
// counter and the playback position.
namespace AbletonExporter {

// Live colour indices for the ten group colours.
const std::vector<std::int64_t>& palette();
// The palette entry of a group colour index, taken modulo 10 (never negative).
std::int64_t liveColor(std::int64_t index);

// The one XML escaping of every document we write: & < > and the double quote
// become entities; tab, line feed and carriage return become character
// references; characters XML cannot hold (other C0 controls, U+FFFE, U+FFFF,
// unpaired surrogates) are dropped. The apostrophe stays.
QString xml(const QString& text);
// An integral value below 1e15 in plain decimal, anything else as "%.10g";
// never depends on the locale.
QString num(double value);
// Rewrites the first (or every) match of `pattern` with `replacement`, in
// which $N is capture group N and a backslash makes the next character
// literal. The dot matches line ends. A bad pattern or no match returns
// `text` unchanged. A search the pattern engine gives up on (its match limit,
// which a lazy run over some ten million characters reaches) throws
// ArchiveError, here and in setAfter() and firstMatch(): it is no "no match".
QString sub(const QString& text, const QString& pattern, const QString& replacement, bool all = false);
// `text` made literal for use as a replacement of sub().
QString esc(const QString& text);
// Replaces the first match by its capture group 1 followed by `value` (taken
// literally). A bad pattern or no match returns `text` unchanged.
QString setAfter(const QString& text, const QString& pattern, const QString& value);
// The first match of `pattern`, or nothing.
std::optional<QString> firstMatch(const QString& text, const QString& pattern);

// Bounds on the template's pieces that are copied for every track and every
// clip written. An audio track of a real Live Set is tens to hundreds of
// kilobytes, its clip a few; each copy costs memory and rewrites per track or
// clip of the song.
constexpr std::int64_t kTrackPieceLimit = std::int64_t{4} << 20;
constexpr std::int64_t kClipPieceLimit = std::int64_t{1} << 20;

// Bound on the Live Set's XML text as UTF-8: the set we write stays within
// what we read as a template. Every copy of the template's track gets all the
// tracks and every copy of its clip all of a track's clips, so a template whose
// pieces repeat multiplies the set; the bound is what any migration can cost.
// A real song's set is a few megabytes.
constexpr std::int64_t kSetTextLimit = std::int64_t{256} << 20;

// The Live Set's XML text for `tracks` made from the template's text. Fails
// with ArchiveError when the template lacks its audio track with a clip or its
// identifier counter, when that track or clip passes its bound (as UTF-8
// text), when the template text holds an unpaired surrogate ("Modelo do
// Ableton ilegível."), and when the set would pass `setLimit`: "Modelo do Ableton grande
// demais para esta música: o Live Set passaria de 256 MiB.". That size is
// projected from the template's pieces before anything is built and counted
// again as the copies are made. Reads the size and modification time of each
// WAV. `cancelled` is asked before each track, each clip, each copy of the
// tracks and each rewrite (and now and then while identifiers are renumbered);
// when it says yes, throws CancellationError.
QString buildSet(const QString& templateText, const std::vector<AlsTrack>& tracks, double bpm, std::int64_t numerator,
                 std::int64_t denominator, const std::function<bool()>& cancelled = {},
                 std::int64_t setLimit = kSetTextLimit);

// The template that ships with the program, as a path QFile can open.
std::optional<QString> bundledTemplate();

// A real Live Set's text is a few megabytes; inflating stops past this bound,
// so a small file that inflates to gigabytes (a gzip bomb) is refused.
constexpr std::int64_t kTemplateTextLimit = std::int64_t{256} << 20;

// The compressed bytes of a Live Set file: a resource path (":/...") or a
// regular file, opened without blocking. Fails with "Não foi possível ler o
// modelo do Ableton." when it cannot be read or is no regular file, and with
// the refusal of gunzipBytes() when it is too large to hold a text within
// `textLimit`.
QByteArray readLiveSetFile(const QString& path, std::int64_t textLimit = kTemplateTextLimit);
// The XML text of a Live Set file (gzip, concatenated members allowed), read
// by readLiveSetFile().
QString gunzip(const QString& path, std::int64_t textLimit = kTemplateTextLimit,
               const std::function<bool()>& cancelled = {});
// The same for the bytes of a Live Set file already read. Fails with "Não foi
// possível ler o modelo do Ableton." when they are not complete gzip data,
// with "Modelo do Ableton grande demais: o texto passa de 256 MiB." (the
// bound given) as soon as the text passes `textLimit` bytes, and with "Modelo
// do Ableton ilegível." when the text is not UTF-8. `cancelled` is asked
// after each mebibyte inflated; when it says yes, throws CancellationError.
QString gunzipBytes(const QByteArray& compressed, std::int64_t textLimit = kTemplateTextLimit,
                    const std::function<bool()>& cancelled = {});
// Writes `text` as a gzip-compressed Live Set at `destination`, replacing what
// is there; the file appears only when complete. The text is encoded and
// compressed a mebibyte at a time, asking `cancelled` before each; when it
// says yes, throws CancellationError and leaves nothing behind.
void gzip(const QString& text, const QString& destination, const std::function<bool()>& cancelled = {});

// The user's own template: "modelo_vs.als" in the program's data folder,
// whether or not it exists.
QString customTemplate();
// The template in use, looked up afresh: the user's when it exists, else the
// built-in one; nothing when neither is there.
std::optional<QString> templateInUse();
// Makes the Live Set file at `chosen` the user's template: it must be a
// readable Live Set with an arrangement audio clip ("<AudioClip ") that
// buildSet() accepts, so a template every migration would refuse is refused
// here with buildSet()'s reason. The file is copied unchanged to a temporary
// beside the stored one and renamed over it, so a failure leaves the previous
// template in place. Choosing the stored template itself changes nothing.
// Throws ArchiveError with the messages of gunzip() and buildSet().
void installTemplate(const QString& chosen, std::int64_t textLimit = kTemplateTextLimit);

} // namespace AbletonExporter
} // namespace tapegrove
