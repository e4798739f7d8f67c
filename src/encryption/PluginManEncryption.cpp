// The manager's exported methods of the media encryption engine.
#include <new>
#include <system_error>

#include "encryption/EncryptionEngine.h"
#include "encryption/MediaEntries.h"
#include "telvar/PluginMan.h"

namespace Telvar {

int PluginMan::EncEngineInit(int bufferSizeKB, int waitPeriodMs) {
    if (encEngine != nullptr) return DevResult::InternalError;
    if (bufferSizeKB < 0 || bufferSizeKB > EncryptionEngine::maxBufferSizeKB || waitPeriodMs < 0)
        return DevResult::InternalError;
    try {
        encEngine = new EncryptionEngine(bufferSizeKB, waitPeriodMs);
    } catch (const std::bad_alloc&) {
        return DevResult::InternalError;
    } catch (const std::system_error&) {
        return DevResult::InternalError;
    }
    encEngineInstance.store(encEngine, std::memory_order_release);
    return DevResult::Success;
}

int PluginMan::EncSetPublicKeys(std::vector<std::string> certificates) {
    if (encEngine == nullptr) return DevResult::InternalError;
    return encEngine->setPublicKeys(certificates);
}

int PluginMan::EncGenerateNewAESKey(WrappedKeyList& wrappedKeys) {
    if (encEngine == nullptr) return DevResult::InternalError;
    return encEngine->generateNewKey(wrappedKeys);
}

}  // namespace Telvar
