/*
 * Keeps the sound files under the support folder: tracks and noises in "sounds", own music in
 * "sounds/mine". A download goes into a ".part" file while it is counted and hashed, and takes the
 * track's name only when length and digest match. Own music is likewise gathered in a staging
 * folder that then replaces the old one. Both are coroutines on the event loop: ReplyNews waits
 * for the network with a time limit, and YieldToEventLoop breaks up long copies.
 */
#include "run/sound_store.h"

#include "run/file_replace.h"
#include "run/sha256_stream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <coroutine>

namespace quill::run {
namespace {

// The longest wait for the response, and between two chunks of the body.
constexpr double kWait = 20;
// Two digits are enough to number this many files, which setMine relies on for their order.
constexpr int kMaxMine = 50;
constexpr qint64 kReadChunk = 64 * 1024;

// Aborts and releases a reply that is no longer needed.
struct ReplyRelease {
    // Signals are cut first because abort() emits finished, which would otherwise still reach
    // connected slots. Deletion is deferred, since the release may happen inside a signal of this
    // same reply.
    void operator()(QNetworkReply* reply) const {
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyRelease>;

// Suspends until the reply has news (its head, data or its end) or `seconds` pass;
// resumes with false on a time-out.
class ReplyNews {
public:
    ReplyNews(QNetworkReply* reply, platform::TimerService& timers, double seconds)
        : m_reply(reply), m_timers(timers), m_seconds(seconds) {}

    // Data already buffered or a reply already finished may send no further signal, so waiting for
    // one could run into the time-out.
    bool await_ready() const { return m_reply->bytesAvailable() > 0 || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        m_state = std::make_shared<State>();
        m_state->handle = handle;
        // The callbacks hold the state weakly: if the awaiting coroutine is destroyed, they find
        // nothing and do nothing.
        std::weak_ptr<State> weak = m_state;
        auto wake = [weak](bool news) {
            auto state = weak.lock();
            if (!state || state->woken) return;
            // The first signal or the timer wins. The flag, the disconnects and the timer's
            // cancellation come before resume, so the handle is resumed once only. The local
            // `state` keeps the object alive even if the resumed coroutine destroys this awaiter.
            state->woken = true;
            state->news = news;
            for (const auto& connection : state->connections) QObject::disconnect(connection);
            state->timer.cancel();
            state->handle.resume();
        };
        m_state->connections = {
            QObject::connect(m_reply, &QNetworkReply::readyRead, [wake] { wake(true); }),
            QObject::connect(m_reply, &QNetworkReply::finished, [wake] { wake(true); }),
            QObject::connect(m_reply, &QNetworkReply::metaDataChanged, [wake] { wake(true); }),
        };
        m_state->timer = m_timers.singleShot(m_seconds, [wake] { wake(false); });
    }
    // Without a state the coroutine never suspended, which means that news was there at once.
    bool await_resume() const { return !m_state || m_state->news; }

private:
    struct State {
        std::coroutine_handle<> handle;
        std::vector<QMetaObject::Connection> connections;
        platform::Timer timer;
        bool woken = false;
        bool news = true;
    };
    QNetworkReply* m_reply;
    platform::TimerService& m_timers;
    double m_seconds;
    std::shared_ptr<State> m_state;
};

// Lets the event loop run once before the coroutine goes on, so that copying a
// large pick does not hold the interface still. Not a time step: no timer.
struct YieldToEventLoop {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    void await_resume() const noexcept {}
};

// A finished reply counts as well, because a request that fails before any response never gets a
// status code; the caller's status check then rejects it.
bool headArrived(QNetworkReply* reply) {
    return reply->isFinished() ||
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

// ASCII only: an accented letter is refused although QChar would call it a letter.
bool isOwnMusicChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '.' || u == '-' || u == ' ';
}

// Deletes the older versions of the sound's track (and stale partial files of
// other versions): every plain file of `folder` named "<sound>-v..." but `keep`.
void removeOtherVersions(const QString& folder, Sound sound, const QString& keep) {
    const QString prefix = soundName(sound) + QStringLiteral("-v");
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = info.fileName();
        // For rain with "rain-v2.m4a" to keep, this deletes "rain-v1.m4a" and "rain-v1.m4a.part".
        // The "-v" in the prefix spares files of other sounds.
        if (name.startsWith(prefix) && name != keep) QFile::remove(info.absoluteFilePath());
    }
}

}  // namespace

// Replaces unit by unit, so the length stays the same: "a/b:c.mp3" becomes "a_b_c.mp3". Path
// separators are replaced too, which keeps the name a single path component. A character outside
// the basic plane is two units and gives two underscores.
QString safeMusicName(const QString& name) {
    QString out = name;
    for (QChar& c : out) {
        if (!isOwnMusicChar(c)) c = QLatin1Char('_');
    }
    return out;
}

SoundStore::SoundStore(SupportFolder supportFolder, std::shared_ptr<QNetworkAccessManager> client,
                       std::optional<QString> source, platform::TimerService& timers, Tracks tracks,
                       int64_t mineLimit)
    : m_supportFolder(std::move(supportFolder)),
      m_client(std::move(client)),
      m_source(std::move(source)),
      m_timers(timers),
      m_tracks(std::move(tracks)),
      m_mineLimit(mineLimit) {}

// Asks for the support folder and creates the path at each call, so a folder deleted while the
// program runs comes back. `suffix` is appended as it is and brings its own slash.
QString SoundStore::folder(const QString& suffix) const {
    const QString path = m_supportFolder() + QStringLiteral("/sounds") + suffix;
    if (!QDir().mkpath(path)) {
        throw std::runtime_error("Cannot create the folder " + path.toStdString());
    }
    return path;
}

// has, paths and download call this only after finding that the sound has a track.
QString SoundStore::trackFile(Sound sound) const {
    const auto track = m_tracks(sound);
    Q_ASSERT(track);
    return folder() + QLatin1Char('/') + fileName(sound, track ? *track : Track{});
}

bool SoundStore::has(Sound sound) const {
    if (noiseOf(sound)) return true;
    if (sound == Sound::mine) return !mine().empty();
    const auto track = m_tracks(sound);
    if (!track) return false;
    const QFileInfo info(trackFile(sound));
    // Compares the length alone, which is cheap enough for repeated calls; the digest was checked
    // before the download gave the file its name. A shipped track with another size makes the old
    // file count as missing.
    return info.isFile() && info.size() == track->size;
}

std::vector<QString> SoundStore::paths(Sound sound) const {
    if (auto noise = noiseOf(sound)) return {noiseFile(*noise, folder())};
    if (sound == Sound::mine) return mine();
    if (!has(sound)) return {};
    return {trackFile(sound)};
}

// An empty list means no own music. Sorting by path restores the order of the pick, because
// setMine starts each name with a two-digit number.
std::vector<QString> SoundStore::mine() const {
    const QDir dir(folder(QStringLiteral("/mine")));
    std::vector<QString> files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        files.push_back(info.absoluteFilePath());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool SoundStore::downloadable(Sound sound) const {
    const auto track = m_tracks(sound);
    // Needs an address, a track and a digest of full length; an empty digest fails the last test.
    return m_source && track && track->sha256.size() == 64;
}

// Returns normally only when the verified file is in place; otherwise it throws. `onProgress` may
// be empty.
QCoro::Task<> SoundStore::download(Sound sound, Progress onProgress) {
    const auto track = m_tracks(sound);
    if (!track) throw SoundDownloadFailed("The sound has no track to download");
    if (!downloadable(sound)) {
        throw SoundDownloadFailed(
            "This build has no published sound files: the track cannot be downloaded");
    }
    const QString target = trackFile(sound);
    // Placed beside the target, so the final step is a replacement within one folder.
    const QString part = target + QStringLiteral(".part");
    const QUrl url(*m_source + QLatin1Char('/') + fileName(sound, *track));

    // The pointer aborts and releases the reply on whichever path leaves this coroutine, a
    // time-out included.
    ReplyPtr reply(m_client->get(QNetworkRequest(url)));
    if (!reply) throw SoundDownloadFailed("The request could not be sent");
    // News may be something other than the head, so the condition is tested again after each wake,
    // and every wait gets the full 20 seconds.
    while (!headArrived(reply.get())) {
        ReplyNews news(reply.get(), m_timers, kWait);
        if (!co_await news) throw SoundDownloadFailed("No response within 20 seconds");
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Only 200 is accepted. An invalid status converts to 0, which is what the message then shows.
    if (!status.isValid() || status.toInt() != 200) {
        throw SoundDownloadFailed("The sound source answered with status " +
                                  std::to_string(status.toInt()));
    }

    Sha256Stream digest;
    int64_t count = 0;
    {
        // The inner scope closes the file before it is renamed or removed. Truncate discards what
        // an earlier attempt left under the same name.
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw SoundDownloadFailed("Cannot write " + part.toStdString());
        }
        // Reads what has arrived; false once more than the track's size came.
        const auto drain = [&] {
            while (reply->bytesAvailable() > 0) {
                const QByteArray chunk = reply->read(kReadChunk);
                if (chunk.isEmpty()) break;
                count += chunk.size();
                // Checked before the write, so no more than the track's size reaches the disk,
                // however much the server sends.
                if (count > track->size) throw SoundDownloadFailed("The body is too long");
                digest.add(chunk);
                if (file.write(chunk) != chunk.size()) {
                    throw SoundDownloadFailed("Cannot write " + part.toStdString());
                }
                // For the stream track of 777889 bytes, a first full chunk of 65536 reports about
                // 0.084.
                if (onProgress)
                    onProgress(static_cast<double>(count) / static_cast<double>(track->size));
            }
        };
        try {
            // Part of the body may have come together with the head, so it is read before waiting
            // for more.
            drain();
            while (!reply->isFinished()) {
                ReplyNews news(reply.get(), m_timers, kWait);
                // The limit applies to each wait, not to the whole download: a slow transfer goes
                // on as long as something keeps arriving.
                if (!co_await news) throw SoundDownloadFailed("No data for 20 seconds");
                drain();
            }
            drain();
            if (reply->error() != QNetworkReply::NoError) {
                throw SoundDownloadFailed("The download broke off: " +
                                          reply->errorString().toStdString());
            }
            // Pushes buffered bytes out now, so that a full disk shows as a failure before the
            // file is accepted.
            if (!file.flush()) throw SoundDownloadFailed("Cannot write " + part.toStdString());
        } catch (const SoundDownloadFailed&) {
            // Passed on unchanged; the next handler turns other exceptions, such as those of the
            // digest, into the same type for the caller.
            throw;
        } catch (const std::exception& error) {
            throw SoundDownloadFailed(error.what());
        }
    }

    // The length is compared first, so the digest is finished only for a body of the right size,
    // and only once. The comparison is exact, so the expected digest must be in lower case.
    if (count == track->size && digest.close() == track->sha256) {
        // The verified file takes the track's name in one step; a failure keeps the
        // old track.
        if (!replaceFile(part, target)) {
            QFile::remove(part);
            throw SoundDownloadFailed("Cannot keep " + target.toStdString());
        }
        // Runs only after the new file is in place, so an older version stays on disk until then.
        removeOtherVersions(folder(), sound, fileName(sound, *track));
        co_return;
    }
    QFile::remove(part);
    throw SoundDownloadFailed("The downloaded file has the wrong length or digest");
}

// Replaces the whole of the own music with the picked files and returns how many were copied. The
// old folder is left alone until every file has been written.
QCoro::Task<int> SoundStore::setMine(std::vector<platform::PickedFile> picked) {
    const QString mineFolder = folder(QStringLiteral("/mine"));
    const QString staging = mineFolder + QStringLiteral(".new");
    // Clears what an interrupted earlier copy may have left, which would otherwise end up among
    // the new files.
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) {
        throw std::runtime_error("Cannot create the folder " + staging.toStdString());
    }
    int count = 0;
    try {
        int64_t total = 0;
        for (const platform::PickedFile& record : picked) {
            // Files beyond the fiftieth are ignored without an error.
            if (count == kMaxMine) break;
            ++count;
            // The third pick, named "a/b.mp3", is stored as "03-a_b.mp3". The number keeps the
            // order and also keeps equal names apart.
            const QString target = staging + QLatin1Char('/') +
                                   QStringLiteral("%1").arg(count, 2, 10, QLatin1Char('0')) +
                                   QLatin1Char('-') + safeMusicName(record.name);
            QFile out(target);
            if (!out.open(QIODevice::WriteOnly)) {
                throw std::runtime_error("Cannot write " + target.toStdString());
            }
            auto reader = record.read();
            while (auto chunk = reader->next()) {
                // Summed over all files of the pick, so the limit is for the whole and not for
                // each file.
                total += chunk->size();
                if (total > m_mineLimit) throw SoundDownloadFailed("Own music above 1 GiB");
                if (out.write(*chunk) != chunk->size()) {
                    throw std::runtime_error("Cannot write " + target.toStdString());
                }
                YieldToEventLoop pause;
                // Pauses after every chunk, so input and painting get their turn even within one
                // large file.
                co_await pause;
            }
            if (!out.flush()) throw std::runtime_error("Cannot write " + target.toStdString());
        }
    } catch (...) {
        // `out` has been closed by the unwinding before this runs, so no open file hinders the
        // removal.
        QDir(staging).removeRecursively();
        throw;
    }
    // The folder exists by now, as folder() created it above, and QDir::rename does not replace an
    // existing one; it has to go first.
    QDir(mineFolder).removeRecursively();
    if (!QDir().rename(staging, mineFolder)) {
        throw std::runtime_error("Cannot move the own music into " + mineFolder.toStdString());
    }
    co_return count;
}

}  // namespace quill::run
