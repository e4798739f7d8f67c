// The device and text-stream plug-in entries, written once.
//
// TELVAR_DEVICE_SLOTS(X) lists the 105 slots of a device model's entry table
// in table order as X(name, default, result, (parameters), (arguments)).
// Every slot's name is also its device entry name, except SendCmd, which only
// text-stream models fill. The handle is first for SetSecurityOpt, Connect,
// SetToDisconnect, Disconnect, ForceKeyFrame and IsConnected, absent for
// DeleteFactory and last everywhere else. Defaults: Zero (0 or null), Nothing,
// False, True, NotAvailable (21) and Empty (no default).
//
// Results, as a plug-in declares them on every target: an entry that answers a
// code or a number returns TELVAR_W, one 32-bit word on 32-bit targets and a
// whole register on 64-bit ones, which the library hands on to the host as it
// came (it judges a code by the low 32 bits alone); texts and the handle are
// pointers; the four flag entries answer bool.
//
// TELVAR_TEXTSTREAM_ENTRIES(X) lists the 14 slots a text-stream model fills as
// X(slot name, entry name).
#pragma once

#include <cstdint>
#include <memory>

#include "telvar/Export.h"
#include "telvar/MediaTypes.h"

namespace Telvar {
// The decoder and analytics factories belong to the host and the plug-ins;
// the library only passes them on.
using FactoryPtr = std::shared_ptr<void>;
}  // namespace Telvar

#define TELVAR_W ::Telvar::ArgWord
#define TELVAR_H ::Telvar::DevHandle
#define TELVAR_DEV ::INetworkCamera*

#define TELVAR_DEVICE_SLOTS(X)                                                                  \
    X(createDevice, Empty, TELVAR_H,                                                            \
      (std::uint32_t id, const char* user, const char* password, TELVAR_W port,                 \
       const char* address),                                                                    \
      (id, user, password, port, address))                                                      \
    X(GetId, Zero, TELVAR_W, (TELVAR_H h), (h))                                                 \
    X(GetIP, Zero, TELVAR_W, (TELVAR_H h), (h))                                                 \
    X(GetSigPort, Zero, TELVAR_W, (TELVAR_H h), (h))                                            \
    X(SetSecurityOpt, Zero, TELVAR_W, (TELVAR_H h, TELVAR_W a1, const char* a2, TELVAR_W a3),   \
      (h, a1, a2, a3))                                                                          \
    X(GetUser, Zero, const char*, (TELVAR_H h), (h))                                            \
    X(GetPwd, Zero, const char*, (TELVAR_H h), (h))                                             \
    X(GetUrl, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                               \
    X(GetVideoChannelName, Zero, TELVAR_W, (char* name, TELVAR_H h), (name, h))                 \
    X(GetVideoChannelIdx, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                   \
    X(GetVideoPort, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                         \
    X(GetProtocol, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(SetVideoPort, Nothing, void, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))         \
    X(GetCodec, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                             \
    X(GetWidth, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                             \
    X(GetHeight, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                            \
    X(SetResolution, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))       \
    X(GetAddInfo, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                           \
    X(GetMountingType, Zero, TELVAR_W, (TELVAR_H h), (h))                                       \
    X(SetAudioChannel, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))     \
    X(SetMountingType, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                      \
    X(SetAutoIris, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(IncIris, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))             \
    X(SetAutoFocus, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                         \
    X(IncFocus, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))            \
    X(SendTalk, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),            \
      (a1, a2, a3, h))                                                                          \
    X(TalkTurnOnOff, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),       \
      (a1, a2, a3, h))                                                                          \
    X(GetDeviceInformation, Zero, TELVAR_W,                                                     \
      (char* b1, char* b2, char* b3, char* b4, char* b5, TELVAR_H h), (b1, b2, b3, b4, b5, h))  \
    X(SetVideoClbk, Nothing, void,                                                              \
      (::Telvar::VideoClbk cb, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h), (cb, a2, dev, h))      \
    X(SetAudioClbk, Nothing, void,                                                              \
      (::Telvar::AudioClbk cb, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h), (cb, a2, dev, h))      \
    X(SetDisconnectClbk, Nothing, void, (TELVAR_W a1, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h), \
      (a1, a2, dev, h))                                                                         \
    X(SetDomeDataClbk, Nothing, void, (TELVAR_W a1, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h),   \
      (a1, a2, dev, h))                                                                         \
    X(SetAlarmClbk, Nothing, void,                                                              \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_DEV dev, TELVAR_H h), (a1, a2, a3, dev, h)) \
    X(SetAuxClbk, Nothing, void,                                                                \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_DEV dev, TELVAR_H h), (a1, a2, a3, dev, h)) \
    X(SetMetaDataClbk, Nothing, void,                                                           \
      (::Telvar::MetaDataClbk cb, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h), (cb, a2, dev, h))   \
    X(SetConfigChangedClbk, Nothing, void,                                                      \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h), (a1, a2, dev, h))                 \
    X(SetFwUploadClbk, Nothing, void, (TELVAR_W a1, TELVAR_W a2, TELVAR_DEV dev, TELVAR_H h),   \
      (a1, a2, dev, h))                                                                         \
    X(Connect, Zero, TELVAR_W, (TELVAR_H h, TELVAR_W a1), (h, a1))                              \
    X(SetToDisconnect, Nothing, void, (TELVAR_H h, TELVAR_W a1), (h, a1))                       \
    X(Disconnect, Zero, TELVAR_W, (TELVAR_H h, TELVAR_W a1), (h, a1))                           \
    X(ForceKeyFrame, Zero, TELVAR_W, (TELVAR_H h, TELVAR_W a1), (h, a1))                        \
    X(IsConnected, Zero, TELVAR_W, (TELVAR_H h, TELVAR_W a1), (h, a1))                          \
    X(IsCamConnected, Zero, TELVAR_W, (TELVAR_H h), (h))                                        \
    X(Quit, Nothing, void, (TELVAR_H h), (h))                                                   \
    X(SetCodec, Zero, TELVAR_W, (TELVAR_W code, TELVAR_W a2, TELVAR_H h), (code, a2, h))        \
    X(SetProtocol, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))         \
    X(SetUrl, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))              \
    X(SetVideoChannel, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))     \
    X(SetAddInfo, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))          \
    X(UpdateData, Zero, TELVAR_W, (TELVAR_H h), (h))                                            \
    X(SetMotionEnabled, Nothing, void, (TELVAR_W a1, TELVAR_H h), (a1, h))                      \
    X(SendMsg, Zero, TELVAR_W,                                                                  \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_H h),            \
      (a1, a2, a3, a4, a5, h))                                                                  \
    X(SendCmd, NotAvailable, TELVAR_W,                                                          \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_W a6,            \
       TELVAR_W a7, TELVAR_H h),                                                                \
      (a1, a2, a3, a4, a5, a6, a7, h))                                                          \
    X(Stop, Zero, TELVAR_W, (TELVAR_H h), (h))                                                  \
    X(Move, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))                \
    X(StopPanTilt, Zero, TELVAR_W, (TELVAR_H h), (h))                                           \
    X(Zoom, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))                \
    X(SavePreset, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                           \
    X(GoToPreset, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                           \
    X(SetDomeAuxState, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))     \
    X(SetWiperState, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                        \
    X(PtzTour, Zero, TELVAR_W, (TELVAR_W op, TELVAR_W a2, TELVAR_W a1, TELVAR_H h),             \
      (op, a2, a1, h))                                                                          \
    X(SetAuxValue, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))         \
    X(GetIPAddr, Zero, const char*, (TELVAR_H h), (h))                                          \
    X(SetIOEnabled, Nothing, void, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(GetConfigInfo, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),       \
      (a1, a2, a3, h))                                                                          \
    X(SetCapabilities, Nothing, void,                                                           \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_H h), (a1, a2, a3, a4, h))    \
    X(SendOSDCommand, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                       \
    X(SetWashDome, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(SetThermalDome, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                       \
    X(ScrollThermalDome, Zero, TELVAR_W, (TELVAR_H h), (h))                                     \
    X(SET_DeviceBlob, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))      \
    X(SET_ChannelBlob, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))     \
    X(SET_EncoderBlob, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),     \
      (a1, a2, a3, h))                                                                          \
    X(SET_ProtocolBlob, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),    \
      (a1, a2, a3, h))                                                                          \
    X(DeviceConnect, Zero, TELVAR_W, (TELVAR_H h), (h))                                         \
    X(DeviceSetToDisconnect, Nothing, void, (TELVAR_H h), (h))                                  \
    X(DeviceDisconnect, Zero, TELVAR_W, (TELVAR_H h), (h))                                      \
    X(GetConfiguration, Zero, TELVAR_W,                                                         \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_W a6,            \
       TELVAR_H h),                                                                             \
      (a1, a2, a3, a4, a5, a6, h))                                                              \
    X(SendConfiguration, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))   \
    X(SetImportClbk, Nothing, void,                                                             \
      (::Telvar::ImportVideoClbk v, ::Telvar::ImportAudioClbk a, ::Telvar::ImportMetaDataClbk m, \
       TELVAR_W a4, TELVAR_W a5, TELVAR_DEV dev, TELVAR_H h),                                   \
      (v, a, m, a4, a5, dev, h))                                                                \
    X(StartImport, Zero, TELVAR_W,                                                              \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_W a6,            \
       TELVAR_W a7, TELVAR_W a8, TELVAR_H h),                                                   \
      (a1, a2, a3, a4, a5, a6, a7, a8, h))                                                      \
    X(SetImportBandwidth, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))  \
    X(AbortImport, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(ImportCamRemoteRecording, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h),         \
      (a1, a2, h))                                                                              \
    X(FirmwareUpgrade, Zero, TELVAR_W,                                                          \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_H h),            \
      (a1, a2, a3, a4, a5, h))                                                                  \
    X(SetErrorLogClbk, Nothing, void, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))      \
    X(ChangeDevicePwd, Zero, TELVAR_W, (const char* a1, TELVAR_H h), (a1, h))                   \
    X(SendText, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_H h),            \
      (a1, a2, a3, h))                                                                          \
    X(SendVideo, Zero, TELVAR_W,                                                                \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_W a6,            \
       TELVAR_W a7, TELVAR_W a8, TELVAR_W a9, TELVAR_W a10, TELVAR_W a11, TELVAR_W a12,         \
       TELVAR_W a13, TELVAR_W a14, TELVAR_H h),                                                 \
      (a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, h))                         \
    X(SendAudioLocal, Zero, TELVAR_W,                                                           \
      (TELVAR_W a1, TELVAR_W a2, TELVAR_W a3, TELVAR_W a4, TELVAR_W a5, TELVAR_W a6,            \
       TELVAR_W a7, TELVAR_H h),                                                                \
      (a1, a2, a3, a4, a5, a6, a7, h))                                                          \
    X(GetILocalView, Zero, TELVAR_W, (TELVAR_H h), (h))                                         \
    X(CreateDecoderFactory, Zero, TELVAR_W, (TELVAR_H h), (h))                                  \
    X(CreateAnalyticsFactory, Zero, TELVAR_W, (TELVAR_H h), (h))                                \
    X(DeleteFactory, Nothing, void, (TELVAR_W a1), (a1))                                        \
    X(SetDecoderFactory, Nothing, void, (::Telvar::FactoryPtr f, TELVAR_H h), (f, h))           \
    X(StartVideoDecoding, False, bool, (TELVAR_W a1, TELVAR_W a2, TELVAR_H h), (a1, a2, h))     \
    X(StopVideoDecoding, True, bool, (TELVAR_W a1, TELVAR_H h), (a1, h))                        \
    X(SetAnalyticFactory, Nothing, void, (::Telvar::FactoryPtr f, TELVAR_H h), (f, h))          \
    X(StartAnalytics, False, bool, (TELVAR_W a1, TELVAR_H h), (a1, h))                          \
    X(StopAnalytics, True, bool, (TELVAR_W a1, TELVAR_H h), (a1, h))                            \
    X(SendJSON_Kalpuri, Zero, TELVAR_W,                                                         \
      (const char* request, char* reply, std::int32_t size, TELVAR_H h),                        \
      (request, reply, size, h))                                                                \
    X(GetConfig_Kalpuri, Zero, TELVAR_W, (char* reply, std::int32_t size, TELVAR_H h),          \
      (reply, size, h))                                                                         \
    X(SendConfig_Kalpuri, Zero, TELVAR_W, (const char* text, TELVAR_H h), (text, h))            \
    X(SetAI_Enabled, Zero, TELVAR_W, (TELVAR_W a1, TELVAR_H h), (a1, h))

#define TELVAR_TEXTSTREAM_ENTRIES(X)                  \
    X(createDevice, createDevice)                     \
    X(GetId, TS_GetId)                                \
    X(GetSigPort, TS_GetPort)                         \
    X(SetDisconnectClbk, TS_SetDisconnectClbk)        \
    X(SetAlarmClbk, TS_SetAlarmClbk)                  \
    X(SetMetaDataClbk, TS_SetMetaDataClbk)            \
    X(Quit, TS_Quit)                                  \
    X(UpdateData, TS_UpdateData)                      \
    X(SendCmd, TS_SendCmd)                            \
    X(SetCapabilities, TS_SetCapabilities)            \
    X(SET_DeviceBlob, TS_SetConfigurationJSONBlob)    \
    X(DeviceConnect, TS_Connect)                      \
    X(DeviceDisconnect, TS_Disconnect)                \
    X(SetErrorLogClbk, TS_SetErrorLogClbk)

namespace Telvar {
namespace DeviceEntry {
// One function pointer type per slot, named after the slot.
#define TELVAR_SLOT_TYPE(name, def, result, params, args) using name = result(*) params;
TELVAR_DEVICE_SLOTS(TELVAR_SLOT_TYPE)
#undef TELVAR_SLOT_TYPE
}  // namespace DeviceEntry
}  // namespace Telvar
