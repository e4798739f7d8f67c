// The device object's operations: each forwards to the model's entry with the
// device handle, except the answers, translations and buffers noted below.
#include "pluginhost/CNetCamera.h"

#include <cstring>

#include "pluginhost/DevInterfWrap.h"
#include "telvar/CameraStore.h"
#include "telvar/PluginRecords.h"

namespace Telvar {

namespace {

// Copies what the plug-in wrote into a reply buffer, never past its end.
template <std::size_t N>
void takeReply(std::string& out, const char (&buffer)[N]) {
    out.assign(buffer, strnlen(buffer, N));
}

struct CodecWord {
    const char* word;
    ArgWord code;
};
// Searched in this order; "MJPEG" shares the code of "JPEG".
constexpr CodecWord codecWords[] = {
    {"MPEG4", 4},  {"H264", 6},      {"JPEG", 8},   {"H263", 10},  {"MJPEG", 8},
    {"MPEG4-R5", 11}, {"MxPEG", 12}, {"Profile Dependent", 100}, {"H265", 14},
};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (asciiLower(*a) != asciiLower(*b)) return false;
    return *a == *b;
}

// A plug-in built with a 32-bit result type leaves the upper half of the
// result register undefined on a 64-bit target, so a result is judged by its
// low half alone. The word itself goes back to the host unchanged.
std::int32_t resultCode(ArgWord result) { return static_cast<std::int32_t>(result); }

constexpr ArgWord tourSubCommand18 = 18;
constexpr ArgWord tourSubCommand17 = 17;

}  // namespace

CNetCamera::CNetCamera(DevInterfWrap* table, DevHandle handle, CameraRef* model)
    : devInterf(table), deviceHandle(handle), cameraRef(model) {}

// --- INetGenDev, INetworkCamera ----------------------------------------------

CNetCamera::Word CNetCamera::GetId() { return devInterf->GetId(deviceHandle); }
std::uint32_t CNetCamera::GetXmlDesc() { return cameraRef->getXmlDesc(); }
CNetCamera::Word CNetCamera::GetIP() { return devInterf->GetIP(deviceHandle); }
const char* CNetCamera::GetIPAddr() { return devInterf->GetIPAddr(deviceHandle); }
CNetCamera::Word CNetCamera::GetSigPort() { return devInterf->GetSigPort(deviceHandle); }

CNetCamera::Word CNetCamera::SetSecurityOpt(Word secureConnection, const char* certificateFile,
                                            Word enforceAuthentication) {
    return devInterf->SetSecurityOpt(deviceHandle, secureConnection, certificateFile,
                                     enforceAuthentication);
}

const char* CNetCamera::GetModel() { return cameraRef->getModel(); }
const char* CNetCamera::GetVendor() { return cameraRef->getVendor(); }
const char* CNetCamera::GetUser() { return devInterf->GetUser(deviceHandle); }
const char* CNetCamera::GetPwd() { return devInterf->GetPwd(deviceHandle); }
CNetCamera::Word CNetCamera::GetILocalView() { return devInterf->GetILocalView(deviceHandle); }

CNetCamera::Word CNetCamera::ChangeDevicePwd(const char* newPassword) {
    return devInterf->ChangeDevicePwd(newPassword, deviceHandle);
}

CNetCamera::Word CNetCamera::GetConfigInfo(Word a1, Word a2, Word a3) {
    if (devInterf->GetConfigInfo == nullptr) return DevResult::NotImplemented;
    return devInterf->GetConfigInfo(a1, a2, a3, deviceHandle);
}

void CNetCamera::SetCapabilities(Word a1, Word a2, Word a3, Word a4) {
    if (devInterf->SetCapabilities == nullptr) return;
    devInterf->SetCapabilities(a1, a2, a3, a4, deviceHandle);
}

CNetCamera::Word CNetCamera::SET_DeviceBlob(Word a1, Word a2) {
    return devInterf->SET_DeviceBlob(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::GetDeviceInformation(std::string& info1, std::string& info2,
                                                  std::string& info3, std::string& info4,
                                                  std::string& info5) {
    char b1[100] = "", b2[100] = "", b3[100] = "", b4[100] = "", b5[2048] = "";
    const Word result = devInterf->GetDeviceInformation(b1, b2, b3, b4, b5, deviceHandle);
    if (resultCode(result) == DevResult::Success) {
        takeReply(info1, b1);
        takeReply(info2, b2);
        takeReply(info3, b3);
        takeReply(info4, b4);
        takeReply(info5, b5);
    }
    return result;
}

CNetCamera::Word CNetCamera::IsCamConnected() { return devInterf->IsCamConnected(deviceHandle); }

void CNetCamera::SetAlarmClbk(Word a1, Word a2, Word a3) {
    devInterf->SetAlarmClbk(a1, a2, a3, this, deviceHandle);
}

void CNetCamera::SetAuxClbk(Word a1, Word a2, Word a3) {
    devInterf->SetAuxClbk(a1, a2, a3, this, deviceHandle);
}

// The callback setters store the host's callback before the plug-in learns
// the trampoline, so the first frame already finds it.
void CNetCamera::SetMetaDataClbk(MetaDataClbk callback, Word context) {
    metaDataClbk.store(callback, std::memory_order_relaxed);
    devInterf->SetMetaDataClbk(&CNetCamera::onMetaData, context, this, deviceHandle);
}

void CNetCamera::SetConfigChangedClbk(Word a1, Word a2) {
    devInterf->SetConfigChangedClbk(a1, a2, this, deviceHandle);
}

void CNetCamera::SetFwUploadClbk(Word callback, Word userData) {
    devInterf->SetFwUploadClbk(callback, userData, this, deviceHandle);
}

void CNetCamera::SetDisconnectClbk(Word a1, Word a2) {
    devInterf->SetDisconnectClbk(a1, a2, this, deviceHandle);
}

void CNetCamera::SetErrorLogClbk(Word a1, Word a2) {
    devInterf->SetErrorLogClbk(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::UpdateData() { return devInterf->UpdateData(deviceHandle); }

CNetCamera::Word CNetCamera::SendMsg(Word a1, Word a2, Word a3, Word a4, std::uint8_t flag) {
    return devInterf->SendMsg(a1, a2, a3, a4, flag != 0 ? 1 : 0, deviceHandle);
}

CNetCamera::Word CNetCamera::SendCmd(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6,
                                     Word a7) {
    return devInterf->SendCmd(a1, a2, a3, a4, a5, a6, a7, deviceHandle);
}

void CNetCamera::SetIOEnabled(Word a1) { devInterf->SetIOEnabled(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SetAuxValue(Word a1, Word a2) {
    return devInterf->SetAuxValue(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::DeviceConnect() { return devInterf->DeviceConnect(deviceHandle); }
void CNetCamera::DeviceSetToDisconnect() { devInterf->DeviceSetToDisconnect(deviceHandle); }
CNetCamera::Word CNetCamera::DeviceDisconnect() { return devInterf->DeviceDisconnect(deviceHandle); }

CNetCamera::Word CNetCamera::GetConfiguration(Word a1, Word a2, Word a3, Word a4, Word a5,
                                              Word a6) {
    return devInterf->GetConfiguration(a1, a2, a3, a4, a5, a6, deviceHandle);
}

CNetCamera::Word CNetCamera::SendConfiguration(Word a1, Word a2) {
    return devInterf->SendConfiguration(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::FirmwareUpgrade(Word a1, Word a2, Word a3, Word a4, Word a5) {
    return devInterf->FirmwareUpgrade(a1, a2, a3, a4, a5, deviceHandle);
}

void CNetCamera::SetStreamMask(std::uint32_t mask) {
    streamMask.store(mask, std::memory_order_relaxed);
}

// The table may go with the model's last use, so Quit comes first. The use
// is given back whatever Quit does, and its exception ends here: once the use
// is back the plug-in may be unloaded, and the exception (its type and its
// destructor) may live in the plug-in's own code.
void CNetCamera::Release() {
    if (deviceHandle != nullptr) {
        try {
            devInterf->Quit(deviceHandle);
        } catch (...) {
        }
    }
    deviceHandle = nullptr;
    if (cameraRef != nullptr) cameraRef->release();
    cameraRef = nullptr;
}

// --- INetDomeDev --------------------------------------------------------------

void CNetCamera::SetDomeDataClbk(Word a1, Word a2) {
    devInterf->SetDomeDataClbk(a1, a2, this, deviceHandle);
}
CNetCamera::Word CNetCamera::Stop() { return devInterf->Stop(deviceHandle); }
CNetCamera::Word CNetCamera::Move(Word a1, Word a2) { return devInterf->Move(a1, a2, deviceHandle); }
CNetCamera::Word CNetCamera::StopPanTilt() { return devInterf->StopPanTilt(deviceHandle); }
CNetCamera::Word CNetCamera::Zoom(Word a1, Word a2) { return devInterf->Zoom(a1, a2, deviceHandle); }
CNetCamera::Word CNetCamera::SavePreset(Word a1) { return devInterf->SavePreset(a1, deviceHandle); }
CNetCamera::Word CNetCamera::GoToPreset(Word a1) { return devInterf->GoToPreset(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SetDomeAuxState(Word a1, Word a2) {
    return devInterf->SetDomeAuxState(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::SetAutoIris(Word a1) { return devInterf->SetAutoIris(a1, deviceHandle); }

CNetCamera::Word CNetCamera::IncIris(Word a1, Word a2) {
    return devInterf->IncIris(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::SetAutoFocus(Word a1) {
    return devInterf->SetAutoFocus(a1, deviceHandle);
}

CNetCamera::Word CNetCamera::IncFocus(Word a1, Word a2) {
    return devInterf->IncFocus(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::SetWiperState(Word a1) {
    return devInterf->SetWiperState(a1, deviceHandle);
}

// The tour entry takes the sub-command first and the two words swapped.
CNetCamera::Word CNetCamera::PtzTour18(Word a1, Word a2) {
    if (devInterf->PtzTour == nullptr) return DevResult::NotImplemented;
    return devInterf->PtzTour(tourSubCommand18, a2, a1, deviceHandle);
}

CNetCamera::Word CNetCamera::PtzTour17(Word a1, Word a2) {
    if (devInterf->PtzTour == nullptr) return DevResult::NotImplemented;
    return devInterf->PtzTour(tourSubCommand17, a2, a1, deviceHandle);
}

CNetCamera::Word CNetCamera::SendOSDCommand(Word a1) {
    return devInterf->SendOSDCommand(a1, deviceHandle);
}
CNetCamera::Word CNetCamera::SetWashDome(Word a1) { return devInterf->SetWashDome(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SetThermalDome(Word a1) {
    return devInterf->SetThermalDome(a1, deviceHandle);
}

CNetCamera::Word CNetCamera::ScrollThermalDome() {
    return devInterf->ScrollThermalDome(deviceHandle);
}

// --- IAnalyticsDev ------------------------------------------------------------

void CNetCamera::SetMotionEnabled(Word a1) { devInterf->SetMotionEnabled(a1, deviceHandle); }

CNetCamera::Word CNetCamera::CreateDecoderFactory() {
    return devInterf->CreateDecoderFactory(deviceHandle);
}

CNetCamera::Word CNetCamera::CreateAnalyticsFactory() {
    return devInterf->CreateAnalyticsFactory(deviceHandle);
}

// The factory is not tied to a device: no handle.
void CNetCamera::DeleteFactory(Word factory) { devInterf->DeleteFactory(factory); }

// The entry receives a copy of its own; this one goes when the call returns.
void CNetCamera::SetDecoderFactory(FactoryPtr factory) {
    devInterf->SetDecoderFactory(factory, deviceHandle);
}

bool CNetCamera::StartVideoDecoding(Word a1, Word a2) {
    return devInterf->StartVideoDecoding(a1, a2, deviceHandle);
}

bool CNetCamera::StopVideoDecoding(Word a1) { return devInterf->StopVideoDecoding(a1, deviceHandle); }

void CNetCamera::SetAnalyticFactory(FactoryPtr factory) {
    devInterf->SetAnalyticFactory(factory, deviceHandle);
}

bool CNetCamera::StartAnalytics(Word a1) { return devInterf->StartAnalytics(a1, deviceHandle); }
bool CNetCamera::StopAnalytics(Word a1) { return devInterf->StopAnalytics(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SendJSON_Kalpuri(const std::string& request, std::string& reply) {
    char buffer[5000] = "";
    const Word result =
        devInterf->SendJSON_Kalpuri(request.c_str(), buffer, sizeof buffer, deviceHandle);
    takeReply(reply, buffer);
    return result;
}

CNetCamera::Word CNetCamera::SendConfig_Kalpuri(const std::string& configuration) {
    return devInterf->SendConfig_Kalpuri(configuration.c_str(), deviceHandle);
}

CNetCamera::Word CNetCamera::GetConfig_Kalpuri(std::string& configuration) {
    char buffer[8000] = "";
    const Word result = devInterf->GetConfig_Kalpuri(buffer, sizeof buffer, deviceHandle);
    takeReply(configuration, buffer);
    return result;
}

CNetCamera::Word CNetCamera::SetAI_Enabled(Word a1) {
    return devInterf->SetAI_Enabled(a1, deviceHandle);
}

// --- INetVideoChan ------------------------------------------------------------

CNetCamera::Word CNetCamera::SetVideoChannel(Word a1, Word a2) {
    return devInterf->SetVideoChannel(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::GetVideoChannelIdx(Word a1) {
    return devInterf->GetVideoChannelIdx(a1, deviceHandle);
}

CNetCamera::Word CNetCamera::GetVideoChannelName(std::string& name) {
    char buffer[256] = "";
    const Word result = devInterf->GetVideoChannelName(buffer, deviceHandle);
    if (resultCode(result) == DevResult::Success) takeReply(name, buffer);
    return result;
}

CNetCamera::Word CNetCamera::GetMountingType() { return devInterf->GetMountingType(deviceHandle); }

CNetCamera::Word CNetCamera::SetMountingType(Word a1) {
    return devInterf->SetMountingType(a1, deviceHandle);
}

void CNetCamera::SetVideoClbk(VideoClbk callback, Word context) {
    videoClbk.store(callback, std::memory_order_relaxed);
    devInterf->SetVideoClbk(&CNetCamera::onVideo, context, this, deviceHandle);
}

CNetCamera::Word CNetCamera::SendVideo(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6,
                                       Word a7, Word a8, Word a9, Word a10, Word a11, Word a12,
                                       Word a13, Word a14) {
    return devInterf->SendVideo(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14,
                                deviceHandle);
}

CNetCamera::Word CNetCamera::SET_ChannelBlob(Word a1, Word a2) {
    return devInterf->SET_ChannelBlob(a1, a2, deviceHandle);
}

// --- INetAudioDev -------------------------------------------------------------

CNetCamera::Word CNetCamera::SetAudioChannel(Word a1, std::uint8_t a2) {
    return devInterf->SetAudioChannel(a1, a2, deviceHandle);
}

void CNetCamera::SetAudioClbk(AudioClbk callback, Word context) {
    audioClbk.store(callback, std::memory_order_relaxed);
    devInterf->SetAudioClbk(&CNetCamera::onAudio, context, this, deviceHandle);
}

CNetCamera::Word CNetCamera::SendTalk(Word a1, Word a2, Word a3) {
    if (devInterf->SendTalk == nullptr) return 0;
    return devInterf->SendTalk(a1, a2, a3, deviceHandle);
}

CNetCamera::Word CNetCamera::TalkTurnOnOff(Word a1, Word a2, Word a3) {
    if (devInterf->TalkTurnOnOff == nullptr) return 0;
    return devInterf->TalkTurnOnOff(a1, a2, a3, deviceHandle);
}

CNetCamera::Word CNetCamera::SendAudioLocal(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6,
                                            Word a7) {
    return devInterf->SendAudioLocal(a1, a2, a3, a4, a5, a6, a7, deviceHandle);
}

// --- INetVideoEnc -------------------------------------------------------------

// Only these codes have a name; any other, a failure code included, has none.
const char* CNetCamera::GetCodec(Word a1) {
    switch (resultCode(devInterf->GetCodec(a1, deviceHandle))) {
    case 4: return "MPEG4";
    case 6: return "H264";
    case 8: return "JPEG";
    case 10: return "H263";
    case 11: return "MPEG4-R5";
    case 12: return "MxPEG";
    default: return "";
    }
}

CNetCamera::Word CNetCamera::SetCodec(const char* codec, Word a2) {
    if (codec != nullptr)
        for (const CodecWord& entry : codecWords)
            if (sameIgnoringCase(codec, entry.word))
                return devInterf->SetCodec(entry.code, a2, deviceHandle);
    return DevResult::InvalidData;
}

// A failed attempt is undone, except "No Audio Data", which leaves the video
// connected.
CNetCamera::Word CNetCamera::Connect(Word a1) {
    if (deviceHandle == nullptr) return DevResult::InvalidData;
    const Word result = devInterf->Connect(deviceHandle, a1);
    const std::int32_t code = resultCode(result);
    if (code != DevResult::Success && code != DevResult::NoAudioData)
        devInterf->Disconnect(deviceHandle, a1);
    return result;
}

void CNetCamera::SetToDisconnect(Word a1) { devInterf->SetToDisconnect(deviceHandle, a1); }

CNetCamera::Word CNetCamera::Disconnect(Word a1) {
    if (deviceHandle == nullptr) return DevResult::InvalidData;
    return devInterf->Disconnect(deviceHandle, a1);
}

CNetCamera::Word CNetCamera::IsConnected(Word a1) { return devInterf->IsConnected(deviceHandle, a1); }

CNetCamera::Word CNetCamera::ForceKeyFrame(Word a1) {
    return devInterf->ForceKeyFrame(deviceHandle, a1);
}

CNetCamera::Word CNetCamera::GetVideoPort(Word a1) {
    return devInterf->GetVideoPort(a1, deviceHandle);
}

void CNetCamera::SetVideoPort(Word a1, Word a2) { devInterf->SetVideoPort(a1, a2, deviceHandle); }
CNetCamera::Word CNetCamera::GetWidth(Word a1) { return devInterf->GetWidth(a1, deviceHandle); }
CNetCamera::Word CNetCamera::GetHeight(Word a1) { return devInterf->GetHeight(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SetResolution(Word a1, Word a2) {
    return devInterf->SetResolution(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::GetAddInfo(Word a1) { return devInterf->GetAddInfo(a1, deviceHandle); }

CNetCamera::Word CNetCamera::SetAddInfo(Word a1, Word a2) {
    return devInterf->SetAddInfo(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::SetProtocol(Word a1, Word a2) {
    return devInterf->SetProtocol(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::GetProtocol(Word a1) {
    return devInterf->GetProtocol(a1, deviceHandle);
}

CNetCamera::Word CNetCamera::SetUrl(Word a1, Word a2) {
    return devInterf->SetUrl(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::SET_EncoderBlob(Word a1, Word a2, Word a3) {
    return devInterf->SET_EncoderBlob(a1, a2, a3, deviceHandle);
}

CNetCamera::Word CNetCamera::SET_ProtocolBlob(Word a1, Word a2, Word a3) {
    return devInterf->SET_ProtocolBlob(a1, a2, a3, deviceHandle);
}

CNetCamera::Word CNetCamera::GetUrl(Word a1) { return devInterf->GetUrl(a1, deviceHandle); }

// --- INetImportVideo ----------------------------------------------------------

void CNetCamera::SetImportClbk(ImportVideoClbk video, ImportAudioClbk audio,
                               ImportMetaDataClbk metaData, Word a4, Word a5) {
    importVideoClbk.store(video, std::memory_order_relaxed);
    importAudioClbk.store(audio, std::memory_order_relaxed);
    importMetaDataClbk.store(metaData, std::memory_order_relaxed);
    devInterf->SetImportClbk(&CNetCamera::onImportVideo, &CNetCamera::onImportAudio,
                             &CNetCamera::onImportMetaData, a4, a5, this, deviceHandle);
}

CNetCamera::Word CNetCamera::StartImport(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6,
                                         Word a7, Word a8) {
    return devInterf->StartImport(a1, a2, a3, a4, a5, a6, a7, a8, deviceHandle);
}

CNetCamera::Word CNetCamera::SetImportBandwidth(Word a1, Word a2) {
    return devInterf->SetImportBandwidth(a1, a2, deviceHandle);
}

CNetCamera::Word CNetCamera::AbortImport(Word a1) { return devInterf->AbortImport(a1, deviceHandle); }

CNetCamera::Word CNetCamera::ImportCamRemoteRecording(Word a1, Word a2) {
    return devInterf->ImportCamRemoteRecording(a1, a2, deviceHandle);
}

// --- INetText -----------------------------------------------------------------

CNetCamera::Word CNetCamera::SendText(Word a1, Word a2, Word a3) {
    return devInterf->SendText(a1, a2, a3, deviceHandle);
}

}  // namespace Telvar
