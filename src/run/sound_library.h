#pragma once

#include "platform/picked_file.h"
#include "platform/state.h"
#include "run/sound_shelf.h"
#include "run/sound_store.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace quill::run {

// The sound store of the process: the support folder, a web client of its own and
// this build's sound source (none: the tracks are not downloadable).
extern const platform::Provider<std::shared_ptr<SoundStore>> soundStoreProvider;

// Lets the user pick audio files; resolves to the picked files (empty when cancelled).
using PickAudio = std::function<QCoro::Task<std::vector<platform::PickedFile>>()>;

// The picker of own music: the machine's open-file dialog for audio files
// (platform::pickAudioFilesProvider, which start-up binds to the desktop's).
extern const platform::Provider<PickAudio> pickAudioProvider;

// The app-wide state of the ambient sounds (a SoundShelf) and what changes it:
// downloads of tracks (one per sound at a time, several sounds side by side, with
// progress in steps of at least 0.01) and picks of own music. The shelf starts
// empty; what is on disk is loaded right after. After a download or a pick of the
// chosen sound, the ambient sound and the music pause follow the run again.
// UI thread only.
class SoundLibrary final : public platform::Notifier<SoundShelf> {
public:
    SoundLibrary();
    ~SoundLibrary() override;

    // The files to play for the sound (the ambient sound's file function). When a
    // track is not on disk, its download starts in the background and the answer
    // is empty. Throws when a noise file cannot be written.
    QCoro::Task<std::vector<QString>> files(Sound sound);
    // Makes a track available; true when it is ready. A sound without a track gives
    // false; a second call while the sound downloads shares that download's result.
    QCoro::Task<bool> fetch(Sound sound);
    // Lets the user pick own music; true when at least one file was copied. A
    // cancelled pick changes nothing. A failed copy (over 1 GiB, a read or write
    // failure) reaches the caller and leaves the previous own music.
    QCoro::Task<bool> pickMine();
    // Makes the ambient sound and the music pause follow the current run again.
    QCoro::Task<> follow();

    // The shared result of one download (internal).
    struct Pending;

protected:
    SoundShelf build() override;

private:
    QCoro::Task<> runDownload(Sound sound, std::shared_ptr<Pending> pending);
    QCoro::Task<> load();
    bool chosen(Sound sound) const;

    std::map<Sound, std::shared_ptr<Pending>> m_pending;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

inline const platform::NotifierProvider<SoundLibrary> soundLibraryProvider{
    {.name = "soundLibraryProvider"}};

}  // namespace quill::run
