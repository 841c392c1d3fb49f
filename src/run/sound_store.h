#pragma once

#include "platform/picked_file.h"
#include "platform/timer_service.h"
#include "run/sound.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quill::run {

// The one failure of the sound store: a download that failed (or cannot be made in
// this build), or own music over the size limit. what() says why, for the log.
class SoundDownloadFailed : public std::runtime_error {
public:
    explicit SoundDownloadFailed(const std::string& why = "The sound could not be downloaded")
        : std::runtime_error(why) {}
};

// The files of the ambient sounds, in the folder "sounds" of the support folder:
// downloaded tracks (checked by length and SHA-256 digest before they are kept),
// the generated noises and the user's own music (subfolder "mine", at most 50
// files, 1 GiB in all). UI thread only.
class SoundStore {
public:
    using SupportFolder = std::function<QString()>;
    using Tracks = std::function<std::optional<Track>(Sound)>;
    using Progress = std::function<void(double)>;

    // `source` is the sound source address (none: nothing can be downloaded);
    // `tracks` gives each sound's track (the catalogue's by default); `timers` (not
    // owned) times the downloads out. `client` is shared with its other users.
    // `mineLimit` is the most bytes of own music (1 GiB; smaller in tests).
    SoundStore(SupportFolder supportFolder, std::shared_ptr<QNetworkAccessManager> client,
               std::optional<QString> source, platform::TimerService& timers,
               Tracks tracks = &trackOf, int64_t mineLimit = int64_t{1} << 30);

    // The sounds folder plus `suffix` ("/mine"), created with its parents when
    // missing. Throws std::runtime_error when it cannot be created.
    QString folder(const QString& suffix = {}) const;
    // Where the sound's track is kept. Only for a sound with a track.
    QString trackFile(Sound sound) const;
    // Whether the sound can play now: noises always, own music when there is some,
    // a track when its file has the track's exact length.
    bool has(Sound sound) const;
    // What to play: the noise's file (written when missing), the own music, or the
    // track's file when it is there. Throws when a noise file cannot be written.
    std::vector<QString> paths(Sound sound) const;
    // The own music files, sorted by path.
    std::vector<QString> mine() const;
    // The sound's track, or none for noises and own music.
    std::optional<Track> track(Sound sound) const { return m_tracks(sound); }
    // Whether this build can download the sound's track: it has a sound source and
    // the track's published digest.
    bool downloadable(Sound sound) const;

    // Downloads the sound's track: GET source "/" file name, status exactly 200, at
    // most 20 seconds for the response and between chunks, never more bytes than the
    // track's size, then the exact size and digest; only then is the file kept (and
    // the sound's older versions removed). `onProgress` gets 0.0 to 1.0. Every
    // failure throws SoundDownloadFailed; a file that failed its check is deleted.
    QCoro::Task<> download(Sound sound, Progress onProgress);

    // Replaces the own music with the first 50 picked files, copied in picking order
    // as "01-name" ... "50-name" (characters other than ASCII letters, digits, "_",
    // ".", "-" and space become "_"). Over 1 GiB in all throws SoundDownloadFailed;
    // a read or write failure throws std::runtime_error; either way the previous own
    // music stays. Returns how many files were copied. The event loop runs between
    // chunks, so a large pick does not hold the interface still.
    QCoro::Task<int> setMine(std::vector<platform::PickedFile> picked);

private:
    SupportFolder m_supportFolder;
    std::shared_ptr<QNetworkAccessManager> m_client;
    std::optional<QString> m_source;
    platform::TimerService& m_timers;
    Tracks m_tracks;
    int64_t m_mineLimit;
};

// A picked file name as it is kept: every character that is not an ASCII letter,
// digit, "_", ".", "-" or space becomes "_". Any thread.
QString safeMusicName(const QString& name);

}  // namespace quill::run
