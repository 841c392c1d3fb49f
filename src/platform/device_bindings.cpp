/*
 * Builds the list that binds four provider entries to device functions; only their addresses are
 * stored, so making the list starts no device.
 */
#include "platform/device_bindings.h"

namespace quill::platform {

std::vector<Override> deviceBindings() {
    return {
        speechEngineProvider.overrideWithValue(&makeDeviceSpeechEngine),
        ambientPlayerProvider.overrideWithValue(&createDeviceAmbientPlayer),
        pickAudioFilesProvider.overrideWithValue(&pickAudioFiles),
        openUrlProvider.overrideWithValue(&openUrlOnDesktop),
    };
}

}  // namespace quill::platform
