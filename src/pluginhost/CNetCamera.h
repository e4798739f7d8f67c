// The device object: one plug-in device behind the host's eight interfaces.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "telvar/NetDevice.h"

namespace Telvar {

class CameraRef;
struct DevInterfWrap;

// Every operation is one call of the model's entry with the device handle,
// except where the object answers itself. The six host callbacks and the
// stream mask are public: the encryption engine reads the callbacks of the
// device a record came from (CNetCamera::of on the record's device argument,
// then a relaxed load), and setters and trampolines use them without a lock
// while media flows, so each is an atomic read with relaxed order.
class CNetCamera final : public INetworkCamera {
public:
    // Takes over the model use that the creator acquired for this object.
    CNetCamera(DevInterfWrap* table, DevHandle handle, CameraRef* model);
    CNetCamera(const CNetCamera&) = delete;
    CNetCamera& operator=(const CNetCamera&) = delete;
    // Calls nothing and gives nothing back: Release does that.
    ~CNetCamera() override = default;

    // The device object named by a media callback's first argument.
    static CNetCamera* of(INetworkCamera* device) { return static_cast<CNetCamera*>(device); }

    // --- INetGenDev, INetworkCamera -------------------------------------
    Word GetId() override;
    std::uint32_t GetXmlDesc() override;
    Word GetIP() override;
    const char* GetIPAddr() override;
    Word GetSigPort() override;
    Word SetSecurityOpt(Word secureConnection, const char* certificateFile,
                        Word enforceAuthentication) override;
    const char* GetModel() override;
    const char* GetVendor() override;
    const char* GetUser() override;
    const char* GetPwd() override;
    Word GetILocalView() override;
    Word ChangeDevicePwd(const char* newPassword) override;
    Word GetConfigInfo(Word a1, Word a2, Word a3) override;
    void SetCapabilities(Word a1, Word a2, Word a3, Word a4) override;
    Word SET_DeviceBlob(Word a1, Word a2) override;
    Word GetDeviceInformation(std::string& info1, std::string& info2, std::string& info3,
                              std::string& info4, std::string& info5) override;
    Word IsCamConnected() override;
    void SetAlarmClbk(Word a1, Word a2, Word a3) override;
    void SetAuxClbk(Word a1, Word a2, Word a3) override;
    void SetMetaDataClbk(MetaDataClbk callback, Word context) override;
    void SetConfigChangedClbk(Word a1, Word a2) override;
    void SetFwUploadClbk(Word callback, Word userData) override;
    void SetDisconnectClbk(Word a1, Word a2) override;
    void SetErrorLogClbk(Word a1, Word a2) override;
    Word UpdateData() override;
    Word SendMsg(Word a1, Word a2, Word a3, Word a4, std::uint8_t flag) override;
    Word SendCmd(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) override;
    void SetIOEnabled(Word a1) override;
    Word SetAuxValue(Word a1, Word a2) override;
    Word DeviceConnect() override;
    void DeviceSetToDisconnect() override;
    Word DeviceDisconnect() override;
    Word GetConfiguration(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6) override;
    Word SendConfiguration(Word a1, Word a2) override;
    Word FirmwareUpgrade(Word a1, Word a2, Word a3, Word a4, Word a5) override;
    void SetStreamMask(std::uint32_t mask) override;
    void Release() override;

    // --- INetDomeDev ------------------------------------------------------
    void SetDomeDataClbk(Word a1, Word a2) override;
    Word Stop() override;
    Word Move(Word a1, Word a2) override;
    Word StopPanTilt() override;
    Word Zoom(Word a1, Word a2) override;
    Word SavePreset(Word a1) override;
    Word GoToPreset(Word a1) override;
    Word SetDomeAuxState(Word a1, Word a2) override;
    Word SetAutoIris(Word a1) override;
    Word IncIris(Word a1, Word a2) override;
    Word SetAutoFocus(Word a1) override;
    Word IncFocus(Word a1, Word a2) override;
    Word SetWiperState(Word a1) override;
    Word PtzTour18(Word a1, Word a2) override;
    Word PtzTour17(Word a1, Word a2) override;
    Word SendOSDCommand(Word a1) override;
    Word SetWashDome(Word a1) override;
    Word SetThermalDome(Word a1) override;
    Word ScrollThermalDome() override;

    // --- IAnalyticsDev ----------------------------------------------------
    void SetMotionEnabled(Word a1) override;
    Word CreateDecoderFactory() override;
    Word CreateAnalyticsFactory() override;
    void DeleteFactory(Word factory) override;
    void SetDecoderFactory(FactoryPtr factory) override;
    bool StartVideoDecoding(Word a1, Word a2) override;
    bool StopVideoDecoding(Word a1) override;
    void SetAnalyticFactory(FactoryPtr factory) override;
    bool StartAnalytics(Word a1) override;
    bool StopAnalytics(Word a1) override;
    Word SendJSON_Kalpuri(const std::string& request, std::string& reply) override;
    Word SendConfig_Kalpuri(const std::string& configuration) override;
    Word GetConfig_Kalpuri(std::string& configuration) override;
    Word SetAI_Enabled(Word a1) override;

    // --- INetVideoChan ----------------------------------------------------
    Word SetVideoChannel(Word a1, Word a2) override;
    Word GetVideoChannelIdx(Word a1) override;
    Word GetVideoChannelName(std::string& name) override;
    Word GetMountingType() override;
    Word SetMountingType(Word a1) override;
    void SetVideoClbk(VideoClbk callback, Word context) override;
    Word SendVideo(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8,
                   Word a9, Word a10, Word a11, Word a12, Word a13, Word a14) override;
    Word SET_ChannelBlob(Word a1, Word a2) override;

    // --- INetAudioDev -----------------------------------------------------
    Word SetAudioChannel(Word a1, std::uint8_t a2) override;
    void SetAudioClbk(AudioClbk callback, Word context) override;
    Word SendTalk(Word a1, Word a2, Word a3) override;
    Word TalkTurnOnOff(Word a1, Word a2, Word a3) override;
    Word SendAudioLocal(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) override;

    // --- INetVideoEnc -----------------------------------------------------
    const char* GetCodec(Word a1) override;
    Word SetCodec(const char* codec, Word a2) override;
    Word Connect(Word a1) override;
    void SetToDisconnect(Word a1) override;
    Word Disconnect(Word a1) override;
    Word IsConnected(Word a1) override;
    Word ForceKeyFrame(Word a1) override;
    Word GetVideoPort(Word a1) override;
    void SetVideoPort(Word a1, Word a2) override;
    Word GetWidth(Word a1) override;
    Word GetHeight(Word a1) override;
    Word SetResolution(Word a1, Word a2) override;
    Word GetAddInfo(Word a1) override;
    Word SetAddInfo(Word a1, Word a2) override;
    Word SetProtocol(Word a1, Word a2) override;
    Word GetProtocol(Word a1) override;
    Word SetUrl(Word a1, Word a2) override;
    Word SET_EncoderBlob(Word a1, Word a2, Word a3) override;
    Word SET_ProtocolBlob(Word a1, Word a2, Word a3) override;
    Word GetUrl(Word a1) override;

    // --- INetImportVideo --------------------------------------------------
    void SetImportClbk(ImportVideoClbk video, ImportAudioClbk audio, ImportMetaDataClbk metaData,
                       Word a4, Word a5) override;
    Word StartImport(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7,
                     Word a8) override;
    Word SetImportBandwidth(Word a1, Word a2) override;
    Word AbortImport(Word a1) override;
    Word ImportCamRemoteRecording(Word a1, Word a2) override;

    // --- INetText ---------------------------------------------------------
    Word SendText(Word a1, Word a2, Word a3) override;

    // --- media trampolines: what the plug-in calls for every frame ----------
    // Each reads streamMask once, hands the frame to the host callback first
    // and then to the engine, and answers 0. noexcept: nothing unwinds from a
    // host callback into the plug-in that delivered the frame.
    static std::int32_t TELVAR_CALLBACK onVideo(INetworkCamera* device, const std::uint8_t* data,
                                                std::uint32_t length, ArgWord v1, ArgWord v2,
                                                ArgWord v3, VideoFrameInfo* info, ArgWord v4,
                                                ArgWord v5) noexcept;
    static std::int32_t TELVAR_CALLBACK onAudio(INetworkCamera* device, const std::uint8_t* data,
                                                std::uint32_t length, ArgWord v1, ArgWord v2,
                                                ArgWord v3, AudioFrameInfo* info,
                                                ArgWord v4) noexcept;
    static std::int32_t TELVAR_CALLBACK onMetaData(INetworkCamera* device,
                                                   const std::uint8_t* data, std::uint32_t length,
                                                   ArgWord v1, ArgWord v2, ArgWord v3, ArgWord v4,
                                                   ArgWord v5) noexcept;
    static std::int32_t TELVAR_CALLBACK onImportVideo(INetworkCamera* device,
                                                      const std::uint8_t* data,
                                                      std::uint32_t length, ArgWord v1,
                                                      ArgWord v2, ArgWord v3,
                                                      VideoFrameInfo* info, ArgWord v4,
                                                      std::int32_t importId, ArgWord v5) noexcept;
    static std::int32_t TELVAR_CALLBACK onImportAudio(INetworkCamera* device,
                                                      const std::uint8_t* data,
                                                      std::uint32_t length, ArgWord v1,
                                                      ArgWord v2, ArgWord v3,
                                                      AudioFrameInfo* info, std::int32_t importId,
                                                      ArgWord v4) noexcept;
    static std::int32_t TELVAR_CALLBACK onImportMetaData(INetworkCamera* device,
                                                         const std::uint8_t* data,
                                                         std::uint32_t length, ArgWord v1,
                                                         ArgWord v2, ArgWord v3, ArgWord v4,
                                                         std::int32_t importId,
                                                         ArgWord v5) noexcept;

    // --- media routing state (read by the engine) --------------------------
    std::atomic<VideoClbk> videoClbk{nullptr};
    std::atomic<AudioClbk> audioClbk{nullptr};
    std::atomic<MetaDataClbk> metaDataClbk{nullptr};
    std::atomic<ImportVideoClbk> importVideoClbk{nullptr};
    std::atomic<ImportAudioClbk> importAudioClbk{nullptr};
    std::atomic<ImportMetaDataClbk> importMetaDataClbk{nullptr};

private:
    // Not owned: valid while this object holds its use of the model.
    DevInterfWrap* devInterf;
    // 0 once released.
    DevHandle deviceHandle;
    // The model whose use this object holds; null once released.
    CameraRef* cameraRef;

public:
    std::atomic<std::uint32_t> streamMask{DefaultStreamMask};
};

}  // namespace Telvar
