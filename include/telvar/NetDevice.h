// The device object's eight interfaces as a host sees them.
//
// The order of the bases and of the operations in each is the host's calling
// interface (every operation's place in its table): append nothing in the
// middle, reorder nothing. INetGenDev shares the primary table with
// INetworkCamera, which adds its last two operations and the virtual
// destructor.
//
// Argument words are passed to the plug-in unchanged; "value" results are the
// plug-in's word, unchanged (DevResult codes for commands).
#pragma once

#include <cstdint>
#include <string>

#include "telvar/DeviceEntries.h"
#include "telvar/Export.h"
#include "telvar/MediaTypes.h"

// The bases carry no destructor of their own: a device object is deleted
// through INetworkCamera only.
class INetGenDev {
public:
    using Word = Telvar::ArgWord;

    virtual Word GetId() = 0;
    virtual std::uint32_t GetXmlDesc() = 0;
    virtual Word GetIP() = 0;
    virtual const char* GetIPAddr() = 0;
    virtual Word GetSigPort() = 0;
    virtual Word SetSecurityOpt(Word secureConnection, const char* certificateFile,
                                Word enforceAuthentication) = 0;
    virtual const char* GetModel() = 0;
    virtual const char* GetVendor() = 0;
    virtual const char* GetUser() = 0;
    virtual const char* GetPwd() = 0;
    virtual Word GetILocalView() = 0;
    virtual Word ChangeDevicePwd(const char* newPassword) = 0;
    virtual Word GetConfigInfo(Word a1, Word a2, Word a3) = 0;
    virtual void SetCapabilities(Word a1, Word a2, Word a3, Word a4) = 0;
    virtual Word SET_DeviceBlob(Word a1, Word a2) = 0;
    // Written only when the device answers 0: four texts of at most 100
    // bytes and one of at most 2048.
    virtual Word GetDeviceInformation(std::string& info1, std::string& info2, std::string& info3,
                                      std::string& info4, std::string& info5) = 0;
    virtual Word IsCamConnected() = 0;
    virtual void SetAlarmClbk(Word a1, Word a2, Word a3) = 0;
    virtual void SetAuxClbk(Word a1, Word a2, Word a3) = 0;
    virtual void SetMetaDataClbk(Telvar::MetaDataClbk callback, Word context) = 0;
    virtual void SetConfigChangedClbk(Word a1, Word a2) = 0;
    virtual void SetFwUploadClbk(Word callback, Word userData) = 0;
    virtual void SetDisconnectClbk(Word a1, Word a2) = 0;
    virtual void SetErrorLogClbk(Word a1, Word a2) = 0;
    virtual Word UpdateData() = 0;
    virtual Word SendMsg(Word a1, Word a2, Word a3, Word a4, std::uint8_t flag) = 0;
    virtual Word SendCmd(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7) = 0;
    virtual void SetIOEnabled(Word a1) = 0;
    virtual Word SetAuxValue(Word a1, Word a2) = 0;
    virtual Word DeviceConnect() = 0;
    virtual void DeviceSetToDisconnect() = 0;
    virtual Word DeviceDisconnect() = 0;
    virtual Word GetConfiguration(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6) = 0;
    virtual Word SendConfiguration(Word a1, Word a2) = 0;
    virtual Word FirmwareUpgrade(Word a1, Word a2, Word a3, Word a4, Word a5) = 0;

protected:
    ~INetGenDev() = default;
};

class INetDomeDev {
public:
    using Word = Telvar::ArgWord;

    virtual void SetDomeDataClbk(Word a1, Word a2) = 0;
    virtual Word Stop() = 0;
    virtual Word Move(Word a1, Word a2) = 0;
    virtual Word StopPanTilt() = 0;
    virtual Word Zoom(Word a1, Word a2) = 0;
    virtual Word SavePreset(Word a1) = 0;
    virtual Word GoToPreset(Word a1) = 0;
    virtual Word SetDomeAuxState(Word a1, Word a2) = 0;
    virtual Word SetAutoIris(Word a1) = 0;
    virtual Word IncIris(Word a1, Word a2) = 0;
    virtual Word SetAutoFocus(Word a1) = 0;
    virtual Word IncFocus(Word a1, Word a2) = 0;
    virtual Word SetWiperState(Word a1) = 0;
    virtual Word PtzTour18(Word a1, Word a2) = 0;
    virtual Word PtzTour17(Word a1, Word a2) = 0;
    virtual Word SendOSDCommand(Word a1) = 0;
    virtual Word SetWashDome(Word a1) = 0;
    virtual Word SetThermalDome(Word a1) = 0;
    virtual Word ScrollThermalDome() = 0;

protected:
    ~INetDomeDev() = default;
};

class IAnalyticsDev {
public:
    using Word = Telvar::ArgWord;

    virtual void SetMotionEnabled(Word a1) = 0;
    virtual Word CreateDecoderFactory() = 0;
    virtual Word CreateAnalyticsFactory() = 0;
    virtual void DeleteFactory(Word factory) = 0;
    virtual void SetDecoderFactory(Telvar::FactoryPtr factory) = 0;
    virtual bool StartVideoDecoding(Word a1, Word a2) = 0;
    virtual bool StopVideoDecoding(Word a1) = 0;
    virtual void SetAnalyticFactory(Telvar::FactoryPtr factory) = 0;
    virtual bool StartAnalytics(Word a1) = 0;
    virtual bool StopAnalytics(Word a1) = 0;
    // The reply is always written: what the device wrote, at most 5000 bytes.
    virtual Word SendJSON_Kalpuri(const std::string& request, std::string& reply) = 0;
    virtual Word SendConfig_Kalpuri(const std::string& configuration) = 0;
    // The configuration is always written: at most 8000 bytes.
    virtual Word GetConfig_Kalpuri(std::string& configuration) = 0;
    virtual Word SetAI_Enabled(Word a1) = 0;

protected:
    ~IAnalyticsDev() = default;
};

class INetVideoChan {
public:
    using Word = Telvar::ArgWord;

    virtual Word SetVideoChannel(Word a1, Word a2) = 0;
    virtual Word GetVideoChannelIdx(Word a1) = 0;
    // Written only when the device answers 0: at most 256 bytes.
    virtual Word GetVideoChannelName(std::string& name) = 0;
    virtual Word GetMountingType() = 0;
    virtual Word SetMountingType(Word a1) = 0;
    virtual void SetVideoClbk(Telvar::VideoClbk callback, Word context) = 0;
    virtual Word SendVideo(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7, Word a8,
                           Word a9, Word a10, Word a11, Word a12, Word a13, Word a14) = 0;
    virtual Word SET_ChannelBlob(Word a1, Word a2) = 0;

protected:
    ~INetVideoChan() = default;
};

class INetAudioDev {
public:
    using Word = Telvar::ArgWord;

    virtual Word SetAudioChannel(Word a1, std::uint8_t a2) = 0;
    virtual void SetAudioClbk(Telvar::AudioClbk callback, Word context) = 0;
    virtual Word SendTalk(Word a1, Word a2, Word a3) = 0;
    virtual Word TalkTurnOnOff(Word a1, Word a2, Word a3) = 0;
    virtual Word SendAudioLocal(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6,
                                Word a7) = 0;

protected:
    ~INetAudioDev() = default;
};

class INetVideoEnc {
public:
    using Word = Telvar::ArgWord;

    // "MPEG4", "H264", "JPEG", "H263", "MPEG4-R5", "MxPEG", or "" for any
    // other code.
    virtual const char* GetCodec(Word a1) = 0;
    // Nonzero, with no device call, for a word the library does not know.
    virtual Word SetCodec(const char* codec, Word a2) = 0;
    // A failed connection is undone with Disconnect, except "No Audio Data".
    virtual Word Connect(Word a1) = 0;
    virtual void SetToDisconnect(Word a1) = 0;
    virtual Word Disconnect(Word a1) = 0;
    virtual Word IsConnected(Word a1) = 0;
    virtual Word ForceKeyFrame(Word a1) = 0;
    virtual Word GetVideoPort(Word a1) = 0;
    virtual void SetVideoPort(Word a1, Word a2) = 0;
    virtual Word GetWidth(Word a1) = 0;
    virtual Word GetHeight(Word a1) = 0;
    virtual Word SetResolution(Word a1, Word a2) = 0;
    virtual Word GetAddInfo(Word a1) = 0;
    virtual Word SetAddInfo(Word a1, Word a2) = 0;
    virtual Word SetProtocol(Word a1, Word a2) = 0;
    virtual Word GetProtocol(Word a1) = 0;
    virtual Word SetUrl(Word a1, Word a2) = 0;
    virtual Word SET_EncoderBlob(Word a1, Word a2, Word a3) = 0;
    virtual Word SET_ProtocolBlob(Word a1, Word a2, Word a3) = 0;
    virtual Word GetUrl(Word a1) = 0;

protected:
    ~INetVideoEnc() = default;
};

class INetImportVideo {
public:
    using Word = Telvar::ArgWord;

    virtual void SetImportClbk(Telvar::ImportVideoClbk video, Telvar::ImportAudioClbk audio,
                               Telvar::ImportMetaDataClbk metaData, Word a4, Word a5) = 0;
    virtual Word StartImport(Word a1, Word a2, Word a3, Word a4, Word a5, Word a6, Word a7,
                             Word a8) = 0;
    virtual Word SetImportBandwidth(Word a1, Word a2) = 0;
    virtual Word AbortImport(Word a1) = 0;
    virtual Word ImportCamRemoteRecording(Word a1, Word a2) = 0;

protected:
    ~INetImportVideo() = default;
};

class INetText {
public:
    using Word = Telvar::ArgWord;

    virtual Word SendText(Word a1, Word a2, Word a3) = 0;

protected:
    ~INetText() = default;
};

// One device made by a device or text-stream plug-in. End it with Release,
// then delete it.
class INetworkCamera : public INetGenDev,
                       public INetDomeDev,
                       public IAnalyticsDev,
                       public INetVideoChan,
                       public INetAudioDev,
                       public INetVideoEnc,
                       public INetImportVideo,
                       public INetText {
public:
    using Word = Telvar::ArgWord;

    // Routes the following frames; see the Stream* bits in MediaTypes.h.
    virtual void SetStreamMask(std::uint32_t mask) = 0;
    // Closes the plug-in's device and gives the model back; only deletion may
    // follow.
    virtual void Release() = 0;
    virtual ~INetworkCamera() = default;
};
