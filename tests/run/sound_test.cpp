/*
 * Checks the sound catalogue row by row: the lookups for track, noise, icon and label must agree
 * on what kind of sound each value is. The order of the track list and the absence of a download
 * source are checked once, after the table.
 */
#include "run/sound.h"

#include "l10n/l10n.h"

#include <gtest/gtest.h>

using namespace quill::run;

namespace {

TEST(SoundCatalogue, EachSoundIsATrackANoiseOrOwnMusic) {
    const auto english = quill::l10n::lookupAppLocalizations(quill::l10n::AppLocale{"en", {}});
    // Size and noise exclude each other: a recorded track has a size and a file name, a generated
    // noise has a noise kind, and own music has neither.
    const struct {
        Sound sound;
        std::optional<int64_t> size;
        std::optional<Noise> noise;
        const char* file;
        const char* icon;
    } cases[] = {
        {Sound::rain, 1271791, std::nullopt, "rain-v1.m4a", "rain"},
        {Sound::stream, 777889, std::nullopt, "stream-v1.m4a", "stream"},
        {Sound::ocean, 4623346, std::nullopt, "ocean-v1.m4a", "ocean"},
        {Sound::forest, 1435754, std::nullopt, "forest-v1.m4a", "forest"},
        {Sound::piano, 10744720, std::nullopt, "piano-v1.m4a", "piano"},
        {Sound::white, std::nullopt, Noise::white, "", "ambient"},
        {Sound::pink, std::nullopt, Noise::pink, "", "ambient"},
        {Sound::brown, std::nullopt, Noise::brown, "", "ambient"},
        {Sound::mine, std::nullopt, std::nullopt, "", "myMusic"},
    };
    for (const auto& c : cases) {
        const auto track = trackOf(c.sound);
        EXPECT_EQ(track.has_value(), c.size.has_value()) << c.file;
        if (track) {
            EXPECT_EQ(track->size, *c.size);
            EXPECT_EQ(fileName(c.sound, *track).toStdString(), c.file);
            // This build has no published files, so no track can be downloaded.
            EXPECT_TRUE(track->sha256.isEmpty());
        }
        EXPECT_EQ(noiseOf(c.sound), c.noise);
        EXPECT_EQ(iconOf(c.sound).toStdString(), c.icon);
        EXPECT_FALSE(labelOf(c.sound, *english).isEmpty());
    }
    // The loop only requires labels to be non-empty, so this one pins a label to its exact text.
    EXPECT_EQ(labelOf(Sound::pink, *english), english->ambientPink());
    EXPECT_EQ(tracks(), (std::vector<Sound>{Sound::rain, Sound::stream, Sound::ocean, Sound::forest,
                                            Sound::piano}));
    EXPECT_FALSE(soundSource().has_value());
}

}  // namespace
