// The device object's operations: forwarding to the plug-in, the interface
// layout, its own answers, codec words, connecting, reply buffers, factories
// and release.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PluginFolder.h"
#include "pluginhost/CNetCamera.h"
#include "pluginhost/DevInterfWrap.h"
#include "telvar/NetDevice.h"

namespace {

using testsupport::callLogOf;
using testsupport::ManagerTest;
using testsupport::PluginFolder;
using testsupport::pluginFile;
using testsupport::pluginFunction;
using Telvar::ArgWord;
using Telvar::CNetCamera;
using Word = Telvar::ArgWord;

using SetResultFn = void (*)(const char*, std::uintptr_t);
using SetReplyTextFn = void (*)(const char*);
using TextArgumentFn = const char* (*)(const char*, std::size_t);

// The handle value the test plug-in is told to answer from createDevice. It is not zero, because
// several operations treat handle zero as a case of its own.
constexpr Word deviceHandle = 0xD0D0;
// Stand for the device handle and the device object in expected words.
constexpr Word H = ~Word{0} - 1;
// Both placeholders sit just below the largest word, away from the small arguments such as 11 to
// 24 and 255 in the case table, so expand() does not replace a real argument by mistake.
constexpr Word DEV = ~Word{0} - 2;

// Views the device through one of its interfaces. The interface must be named at the call, as in
// as<INetDomeDev>(c). The return relies on the implicit conversion to a base, so it stops
// compiling if the device no longer derives from that interface, and the call goes through that
// base's own table.
template <typename Interface>
Interface& as(INetworkCamera& camera) {
    return camera;
}

// Turns a pointer into the word an entry would record for it. Comparing such words compares
// addresses, not the text or object behind them.
template <typename T>
Word word(T* pointer) {
    return reinterpret_cast<Word>(pointer);
}

// A device of the test plug-in "dev_object", created as a host would.
class DeviceObjectTest : public ManagerTest {
protected:
    // The order matters. loadPlugin needs the manager, setResult needs the loaded plug-in, and the
    // handle must be set before create() because the device takes it while being created. Clearing
    // the log last lets each test count its own calls from zero.
    void SetUp() override {
        ManagerTest::SetUp();
        load("dev_object");
        setResult("createDevice", deviceHandle);
        camera = create();
        ASSERT_NE(camera, nullptr);
        log().clear();
    }
    // Gives back whatever devices the test left. Release must come before delete, since deleting
    // alone neither quits the device nor returns the model's use. A test may already have released
    // its device, because a second Release does nothing more. The base class finishes last, after
    // the devices are gone.
    void TearDown() override {
        for (INetworkCamera* device : {camera, extra}) {
            if (device == nullptr) continue;
            device->Release();
            delete device;
        }
        ManagerTest::TearDown();
    }

    // Replaces path, so log(), setResult(), setReplyText() and textArgument() address the plug-in
    // loaded last. The assertion leaves only this helper: when loading fails, the caller goes on
    // and fails at its next step.
    void load(const std::string& plugin) {
        path = folder.add(plugin);
        ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    }
    // Model and address are passed from writable local buffers that end when this function
    // returns. The result can be null, so callers assert on it before use, and whoever calls this
    // owns the device.
    INetworkCamera* create(const char* vendor = "TestVendor", const char* model = "Model0") {
        std::string modelText = model;
        char address[] = "10.0.0.1";
        return manager->NDeviceCreate(1, vendor, modelText.data(), "user", "pw", 80, address);
    }
    // The call log of the plug-in at path. Devices of the same plug-in share it, so a test with
    // two devices tells their calls apart by the handle word.
    testplugin::CallLog& log() { return callLogOf(path); }
    // Fixes what the named entry answers from now on. The setting outlasts the call and
    // log().clear(): the handle set in SetUp is still what a second create() receives.
    void setResult(const char* entry, std::uintptr_t value) {
        pluginFunction<SetResultFn>(path, "testSetResult")(entry, value);
    }
    // Sets the text the plug-in writes into reply buffers. An empty text makes it write nothing,
    // which the reply tests use to see what the buffer held beforehand.
    void setReplyText(const std::string& text) {
        pluginFunction<SetReplyTextFn>(path, "testSetReplyText")(text.c_str());
    }
    // Reads back the text the plug-in recorded for one argument of an entry. A null answer becomes
    // "(none)", since a std::string must not be built from null and an empty text has to stay
    // distinguishable from no text.
    std::string textArgument(const char* entry, std::size_t index) {
        const char* text = pluginFunction<TextArgumentFn>(path, "testTextArgument")(entry, index);
        return text != nullptr ? text : "(none)";
    }
    // The expected words with the placeholders filled in.
    std::vector<Word> expand(const std::vector<Word>& words) const {
        // H becomes the handle and DEV the address of camera, so {11, 12, DEV, H} turns into {11,
        // 12, address of camera, 0xD0D0}. DEV refers to camera and not to extra, so these
        // expectations fit calls made on camera.
        std::vector<Word> out;
        for (Word w : words)
            out.push_back(w == H ? deviceHandle : w == DEV ? word(camera) : w);
        return out;
    }
    // The entry for the model that camera was made from. Its use count shows how many devices
    // still hold the model.
    Telvar::CameraRef* model() { return manager->devices().GetCameraRef("TestVendor", "Model0"); }

    // Each test runs on a new fixture object, so the folder, the path and both devices start fresh
    // for every test.
    PluginFolder folder;
    std::string path;
    // Owned by the fixture: TearDown releases and deletes it, so a test must not delete it itself.
    INetworkCamera* camera = nullptr;
    INetworkCamera* extra = nullptr;  // a second device a test made
};

// --- forwarding ---------------------------------------------------------------

enum class Answer { Value, Flag, Text, None };

// One row of the forwarding table: an operation called on the device and the plug-in entry it has
// to reach.
struct ForwardCase {
    const char* entry;
    // Decides what the entry is told to answer and what is compared. Value uses a fresh number,
    // Flag uses 1 for operations returning bool, Text uses the address of a string, and None
    // leaves the result unset and unchecked.
    Answer answer;
    // Performs the operation and squeezes its result into a word. Operations without a result use
    // the comma operator to yield Word{0}.
    std::function<Word(INetworkCamera&)> call;
    // The words in the order the entry receives them, which is not always the order in which the
    // host passes them.
    std::vector<Word> words;
};

// The three callbacks below do nothing. They supply a function of the right type, and the table
// then expects the device to register its own static function with the plug-in in place of the
// host's.
std::int32_t TELVAR_CALLBACK noVideo(INetworkCamera*, const std::uint8_t*, std::uint32_t, Word,
                                     Word, Word, Telvar::VideoFrameInfo*, Word, Word) {
    return 0;
}
std::int32_t TELVAR_CALLBACK noAudio(INetworkCamera*, const std::uint8_t*, std::uint32_t, Word,
                                     Word, Word, Telvar::AudioFrameInfo*, Word) {
    return 0;
}
std::int32_t TELVAR_CALLBACK noMetaData(INetworkCamera*, const std::uint8_t*, std::uint32_t,
                                        Word, Word, Word, Word, Word) {
    return 0;
}

// These arrays live as long as the program, so the address put into the expected words is the same
// one the operation passes on later.
const char certificate[] = "cert.pem";
const char newPassword[] = "n3w";
// SendConfig_Kalpuri is expected to pass on the address of this very string's characters. Taking
// the argument by value would hand the plug-in the characters of a copy at another address, and
// the case would fail.
const std::string configuration = "{\"config\":1}";

// The arguments within a call differ from one another, so a swapped, repeated or dropped argument
// changes the expected words. A new forwarding operation gets its row here.
std::vector<ForwardCase> forwardCases() {
    using A = Answer;
    // Some rows do more than append the handle. SendMsg reduces its last argument to 0 or 1, so 2
    // arrives as 1. PtzTour18(11, 12) and PtzTour17 share one entry that receives {18, 12, 11, H}
    // or {17, 12, 11, H}, with the arguments swapped. DeleteFactory passes no handle,
    // SetErrorLogClbk passes no device, and several encoder operations such as Connect and
    // IsConnected put the handle first.
    return {
        // INetGenDev and INetworkCamera
        {"GetId", A::Value, [](INetworkCamera& c) { return c.GetId(); }, {H}},
        {"GetIP", A::Value, [](INetworkCamera& c) { return c.GetIP(); }, {H}},
        {"GetIPAddr", A::Text, [](INetworkCamera& c) { return word(c.GetIPAddr()); }, {H}},
        {"GetSigPort", A::Value, [](INetworkCamera& c) { return c.GetSigPort(); }, {H}},
        {"SetSecurityOpt", A::Value,
         [](INetworkCamera& c) { return c.SetSecurityOpt(11, certificate, 13); },
         {H, 11, word(certificate), 13}},
        {"GetUser", A::Text, [](INetworkCamera& c) { return word(c.GetUser()); }, {H}},
        {"GetPwd", A::Text, [](INetworkCamera& c) { return word(c.GetPwd()); }, {H}},
        {"GetILocalView", A::Value, [](INetworkCamera& c) { return c.GetILocalView(); }, {H}},
        {"ChangeDevicePwd", A::Value, [](INetworkCamera& c) { return c.ChangeDevicePwd(newPassword); },
         {word(newPassword), H}},
        {"GetConfigInfo", A::Value, [](INetworkCamera& c) { return c.GetConfigInfo(11, 12, 13); },
         {11, 12, 13, H}},
        {"SetCapabilities", A::None,
         [](INetworkCamera& c) { return c.SetCapabilities(11, 12, 13, 14), Word{0}; },
         {11, 12, 13, 14, H}},
        {"SET_DeviceBlob", A::Value, [](INetworkCamera& c) { return c.SET_DeviceBlob(11, 12); },
         {11, 12, H}},
        {"IsCamConnected", A::Value, [](INetworkCamera& c) { return c.IsCamConnected(); }, {H}},
        {"SetAlarmClbk", A::None, [](INetworkCamera& c) { return c.SetAlarmClbk(11, 12, 13), Word{0}; },
         {11, 12, 13, DEV, H}},
        {"SetAuxClbk", A::None, [](INetworkCamera& c) { return c.SetAuxClbk(11, 12, 13), Word{0}; },
         {11, 12, 13, DEV, H}},
        {"SetMetaDataClbk", A::None,
         [](INetworkCamera& c) { return c.SetMetaDataClbk(&noMetaData, 12), Word{0}; },
         {reinterpret_cast<Word>(&CNetCamera::onMetaData), 12, DEV, H}},
        {"SetConfigChangedClbk", A::None,
         [](INetworkCamera& c) { return c.SetConfigChangedClbk(11, 12), Word{0}; },
         {11, 12, DEV, H}},
        {"SetFwUploadClbk", A::None,
         [](INetworkCamera& c) { return c.SetFwUploadClbk(11, 12), Word{0}; }, {11, 12, DEV, H}},
        {"SetDisconnectClbk", A::None,
         [](INetworkCamera& c) { return c.SetDisconnectClbk(11, 12), Word{0}; }, {11, 12, DEV, H}},
        {"SetErrorLogClbk", A::None,
         [](INetworkCamera& c) { return c.SetErrorLogClbk(11, 12), Word{0}; }, {11, 12, H}},
        {"UpdateData", A::Value, [](INetworkCamera& c) { return c.UpdateData(); }, {H}},
        {"SendMsg", A::Value, [](INetworkCamera& c) { return c.SendMsg(11, 12, 13, 14, 2); },
         {11, 12, 13, 14, 1, H}},
        {"SendMsg", A::Value, [](INetworkCamera& c) { return c.SendMsg(11, 12, 13, 14, 0); },
         {11, 12, 13, 14, 0, H}},
        {"SetIOEnabled", A::None, [](INetworkCamera& c) { return c.SetIOEnabled(11), Word{0}; },
         {11, H}},
        {"SetAuxValue", A::Value, [](INetworkCamera& c) { return c.SetAuxValue(11, 12); },
         {11, 12, H}},
        {"DeviceConnect", A::Value, [](INetworkCamera& c) { return c.DeviceConnect(); }, {H}},
        {"DeviceSetToDisconnect", A::None,
         [](INetworkCamera& c) { return c.DeviceSetToDisconnect(), Word{0}; }, {H}},
        {"DeviceDisconnect", A::Value, [](INetworkCamera& c) { return c.DeviceDisconnect(); }, {H}},
        {"GetConfiguration", A::Value,
         [](INetworkCamera& c) { return c.GetConfiguration(11, 12, 13, 14, 15, 16); },
         {11, 12, 13, 14, 15, 16, H}},
        {"SendConfiguration", A::Value,
         [](INetworkCamera& c) { return c.SendConfiguration(11, 12); }, {11, 12, H}},
        {"FirmwareUpgrade", A::Value,
         [](INetworkCamera& c) { return c.FirmwareUpgrade(11, 12, 13, 14, 15); },
         {11, 12, 13, 14, 15, H}},
        // INetDomeDev
        {"SetDomeDataClbk", A::None,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SetDomeDataClbk(11, 12), Word{0}; },
         {11, 12, DEV, H}},
        {"Stop", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).Stop(); }, {H}},
        {"Move", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).Move(11, 12); },
         {11, 12, H}},
        {"StopPanTilt", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).StopPanTilt(); },
         {H}},
        {"Zoom", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).Zoom(11, 12); },
         {11, 12, H}},
        {"SavePreset", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).SavePreset(11); },
         {11, H}},
        {"GoToPreset", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).GoToPreset(11); },
         {11, H}},
        {"SetDomeAuxState", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SetDomeAuxState(11, 12); }, {11, 12, H}},
        {"SetAutoIris", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).SetAutoIris(11); },
         {11, H}},
        {"IncIris", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).IncIris(11, 12); },
         {11, 12, H}},
        {"SetAutoFocus", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SetAutoFocus(11); }, {11, H}},
        {"IncFocus", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).IncFocus(11, 12); },
         {11, 12, H}},
        {"SetWiperState", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SetWiperState(11); }, {11, H}},
        {"PtzTour", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).PtzTour18(11, 12); },
         {18, 12, 11, H}},
        {"PtzTour", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).PtzTour17(11, 12); },
         {17, 12, 11, H}},
        {"SendOSDCommand", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SendOSDCommand(11); }, {11, H}},
        {"SetWashDome", A::Value, [](INetworkCamera& c) { return as<INetDomeDev>(c).SetWashDome(11); },
         {11, H}},
        {"SetThermalDome", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).SetThermalDome(11); }, {11, H}},
        {"ScrollThermalDome", A::Value,
         [](INetworkCamera& c) { return as<INetDomeDev>(c).ScrollThermalDome(); }, {H}},
        // IAnalyticsDev
        {"SetMotionEnabled", A::None,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).SetMotionEnabled(11), Word{0}; },
         {11, H}},
        {"CreateDecoderFactory", A::Value,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).CreateDecoderFactory(); }, {H}},
        {"CreateAnalyticsFactory", A::Value,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).CreateAnalyticsFactory(); }, {H}},
        {"DeleteFactory", A::None,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).DeleteFactory(11), Word{0}; }, {11}},
        {"StartVideoDecoding", A::Flag,
         [](INetworkCamera& c) { return Word{as<IAnalyticsDev>(c).StartVideoDecoding(11, 12)}; },
         {11, 12, H}},
        {"StopVideoDecoding", A::Flag,
         [](INetworkCamera& c) { return Word{as<IAnalyticsDev>(c).StopVideoDecoding(11)}; },
         {11, H}},
        {"StartAnalytics", A::Flag,
         [](INetworkCamera& c) { return Word{as<IAnalyticsDev>(c).StartAnalytics(11)}; }, {11, H}},
        {"StopAnalytics", A::Flag,
         [](INetworkCamera& c) { return Word{as<IAnalyticsDev>(c).StopAnalytics(11)}; }, {11, H}},
        {"SendConfig_Kalpuri", A::Value,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).SendConfig_Kalpuri(configuration); },
         {word(configuration.c_str()), H}},
        {"SetAI_Enabled", A::Value,
         [](INetworkCamera& c) { return as<IAnalyticsDev>(c).SetAI_Enabled(11); }, {11, H}},
        // INetVideoChan
        {"SetVideoChannel", A::Value,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).SetVideoChannel(11, 12); },
         {11, 12, H}},
        {"GetVideoChannelIdx", A::Value,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).GetVideoChannelIdx(11); }, {11, H}},
        {"GetMountingType", A::Value,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).GetMountingType(); }, {H}},
        {"SetMountingType", A::Value,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).SetMountingType(11); }, {11, H}},
        {"SetVideoClbk", A::None,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).SetVideoClbk(&noVideo, 12), Word{0}; },
         {reinterpret_cast<Word>(&CNetCamera::onVideo), 12, DEV, H}},
        {"SendVideo", A::Value,
         [](INetworkCamera& c) {
             // Fourteen arguments from 11 to 24 arrive in the same order with the handle behind
             // them, which makes fifteen words.
             return as<INetVideoChan>(c).SendVideo(11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                                   23, 24);
         },
         {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, H}},
        {"SET_ChannelBlob", A::Value,
         [](INetworkCamera& c) { return as<INetVideoChan>(c).SET_ChannelBlob(11, 12); },
         {11, 12, H}},
        // INetAudioDev
        {"SetAudioChannel", A::Value,
         [](INetworkCamera& c) { return as<INetAudioDev>(c).SetAudioChannel(11, 255); },
         {11, 255, H}},
        {"SetAudioClbk", A::None,
         [](INetworkCamera& c) { return as<INetAudioDev>(c).SetAudioClbk(&noAudio, 12), Word{0}; },
         {reinterpret_cast<Word>(&CNetCamera::onAudio), 12, DEV, H}},
        {"SendTalk", A::Value, [](INetworkCamera& c) { return as<INetAudioDev>(c).SendTalk(11, 12, 13); },
         {11, 12, 13, H}},
        {"TalkTurnOnOff", A::Value,
         [](INetworkCamera& c) { return as<INetAudioDev>(c).TalkTurnOnOff(11, 12, 13); },
         {11, 12, 13, H}},
        {"SendAudioLocal", A::Value,
         [](INetworkCamera& c) {
             // Seven arguments plus the handle make eight words.
             return as<INetAudioDev>(c).SendAudioLocal(11, 12, 13, 14, 15, 16, 17);
         },
         {11, 12, 13, 14, 15, 16, 17, H}},
        // INetVideoEnc (the answers of GetCodec and Connect have tests of their own)
        {"GetCodec", A::None, [](INetworkCamera& c) { return word(as<INetVideoEnc>(c).GetCodec(11)); },
         {11, H}},
        {"SetCodec", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetCodec("h264", 12); },
         {6, 12, H}},
        {"Connect", A::None, [](INetworkCamera& c) { return as<INetVideoEnc>(c).Connect(11); },
         {H, 11}},
        {"SetToDisconnect", A::None,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetToDisconnect(11), Word{0}; },
         {H, 11}},
        {"Disconnect", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).Disconnect(11); },
         {H, 11}},
        {"IsConnected", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).IsConnected(11); },
         {H, 11}},
        {"ForceKeyFrame", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).ForceKeyFrame(11); }, {H, 11}},
        {"GetVideoPort", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetVideoPort(11); }, {11, H}},
        {"SetVideoPort", A::None,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetVideoPort(11, 12), Word{0}; },
         {11, 12, H}},
        {"GetWidth", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetWidth(11); },
         {11, H}},
        {"GetHeight", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetHeight(11); },
         {11, H}},
        {"SetResolution", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetResolution(11, 12); }, {11, 12, H}},
        {"GetAddInfo", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetAddInfo(11); },
         {11, H}},
        {"SetAddInfo", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetAddInfo(11, 12); }, {11, 12, H}},
        {"SetProtocol", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetProtocol(11, 12); }, {11, 12, H}},
        {"GetProtocol", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetProtocol(11); }, {11, H}},
        {"SetUrl", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).SetUrl(11, 12); },
         {11, 12, H}},
        {"SET_EncoderBlob", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SET_EncoderBlob(11, 12, 13); },
         {11, 12, 13, H}},
        {"SET_ProtocolBlob", A::Value,
         [](INetworkCamera& c) { return as<INetVideoEnc>(c).SET_ProtocolBlob(11, 12, 13); },
         {11, 12, 13, H}},
        {"GetUrl", A::Value, [](INetworkCamera& c) { return as<INetVideoEnc>(c).GetUrl(11); },
         {11, H}},
        // INetImportVideo
        {"SetImportClbk", A::None,
         [](INetworkCamera& c) {
             // The host passes three null callbacks, yet the plug-in is still expected to get the
             // device's three static functions. Registration therefore does not depend on whether
             // the host supplied a callback, while the words 14 and 15 pass through as they are.
             return as<INetImportVideo>(c).SetImportClbk(nullptr, nullptr, nullptr, 14, 15), Word{0};
         },
         {reinterpret_cast<Word>(&CNetCamera::onImportVideo),
          reinterpret_cast<Word>(&CNetCamera::onImportAudio),
          reinterpret_cast<Word>(&CNetCamera::onImportMetaData), 14, 15, DEV, H}},
        {"StartImport", A::Value,
         [](INetworkCamera& c) {
             // Eight arguments, again kept in order and followed by the handle.
             return as<INetImportVideo>(c).StartImport(11, 12, 13, 14, 15, 16, 17, 18);
         },
         {11, 12, 13, 14, 15, 16, 17, 18, H}},
        {"SetImportBandwidth", A::Value,
         [](INetworkCamera& c) { return as<INetImportVideo>(c).SetImportBandwidth(11, 12); },
         {11, 12, H}},
        {"AbortImport", A::Value,
         [](INetworkCamera& c) { return as<INetImportVideo>(c).AbortImport(11); }, {11, H}},
        {"ImportCamRemoteRecording", A::Value,
         [](INetworkCamera& c) { return as<INetImportVideo>(c).ImportCamRemoteRecording(11, 12); },
         {11, 12, H}},
        // INetText
        {"SendText", A::Value, [](INetworkCamera& c) { return as<INetText>(c).SendText(11, 12, 13); },
         {11, 12, 13, H}},
    };
}

// Drives every row through the same steps: clear the log, preset the answer, call the operation,
// then compare the log and the result. Exactly one logged call is required, so an operation that
// calls a second entry fails even if its result is right.
TEST_F(DeviceObjectTest, EveryOperationCallsItsEntryOnceWithItsWordsAndAnswersItsResult) {
    const char* const text = "plug-in text";
    // Incremented for each Value row, so the first expects 0x5001 and the next 0x5002. A result
    // left over from an earlier row, or a constant answer, cannot match.
    Word nextValue = 0x5000;
    for (const ForwardCase& c : forwardCases()) {
        SCOPED_TRACE(c.entry);
        // Without this the calls of earlier rows would still be in the log and the count of one
        // would fail from the second row on.
        log().clear();
        Word expected = 0;
        switch (c.answer) {
        case Answer::Value: expected = ++nextValue; break;
        // A bool operation can only bring back 0 or 1, so a number such as 0x5001 would not
        // survive the trip.
        case Answer::Flag: expected = 1; break;
        // The address is compared, so the device must hand out the plug-in's own pointer and not a
        // copy of the text.
        case Answer::Text: expected = word(text); break;
        case Answer::None: break;
        }
        // Rows marked None run with whatever the entry answers by default. For Connect that has to
        // count as success, because a failure would add a Disconnect to the log and break the
        // count of one.
        if (c.answer != Answer::None) setResult(c.entry, expected);
        const Word result = c.call(*camera);
        const auto calls = log().snapshot();
        // An assertion and not an expectation, because calls[0] is read next and must exist. A
        // miss here ends the whole test, so later rows do not run.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, c.entry);
        EXPECT_EQ(calls[0].words, expand(c.words));
        if (c.answer != Answer::None) {
            EXPECT_EQ(result, expected);
        }
    }
}

// Zero is an ordinary handle for these three operations. Connect and Disconnect behave differently
// and have a test below.
TEST_F(DeviceObjectTest, HandleZeroIsForwardedLikeAnyOther) {
    // Set before create(), which is when the device receives its handle. The device object itself
    // must still be made, so a zero handle does not count as a failed creation.
    setResult("createDevice", 0);
    extra = create();
    ASSERT_NE(extra, nullptr);
    log().clear();
    as<INetVideoEnc>(*extra).IsConnected(5);
    extra->GetId();
    as<INetDomeDev>(*extra).Move(1, 2);
    const auto calls = log().snapshot();
    ASSERT_EQ(calls.size(), 3u);
    // IsConnected puts the handle in front of its argument, GetId sends it alone and Move puts it
    // last, so zero is checked in each of these positions.
    EXPECT_EQ(calls[0].words, (std::vector<Word>{0, 5}));
    EXPECT_EQ(calls[1].words, (std::vector<Word>{0}));
    EXPECT_EQ(calls[2].words, (std::vector<Word>{1, 2, 0}));
}

// --- interface layout -----------------------------------------------------------

// The table slot of a virtual operation, from its member pointer (Itanium C++
// ABI, as GCC and MinGW use it: the pointer holds 1 + the byte offset).
template <typename M>
std::size_t slotOf(M member) {
    // Such a member pointer is two words: the function part and an adjustment of the object
    // address. Under an ABI with another size this stops the build before the words could be
    // misread.
    static_assert(sizeof(M) == 2 * sizeof(std::uintptr_t), "Itanium member pointer");
    // The language has no cast from a member pointer to an integer, so the bytes are copied. Only
    // the first word is used. With 8-byte pointers the third operation has offset 16, is stored as
    // 17, and (17 - 1) / 8 gives slot 2.
    std::uintptr_t representation[2];
    std::memcpy(representation, &member, sizeof representation);
    return (representation[0] - 1) / sizeof(void*);
}

// The expected slots for n operations in order: countTo(3) is {0, 1, 2}.
std::vector<std::size_t> countTo(std::size_t n) {
    std::vector<std::size_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = i;
    return out;
}

// A host calls through these table positions, so moving, inserting or removing a virtual operation
// shifts those behind it and breaks callers already built. A member pointer named through N has
// the type of the class that declares the operation, so slots start again from 0 for each
// interface.
TEST(DeviceInterfaceLayout, OperationsHoldTheirPlacesInEachTable) {
    using N = INetworkCamera;
    const std::vector<std::size_t> primary = {
        slotOf(&N::GetId), slotOf(&N::GetXmlDesc), slotOf(&N::GetIP), slotOf(&N::GetIPAddr),
        slotOf(&N::GetSigPort), slotOf(&N::SetSecurityOpt), slotOf(&N::GetModel),
        slotOf(&N::GetVendor), slotOf(&N::GetUser), slotOf(&N::GetPwd), slotOf(&N::GetILocalView),
        slotOf(&N::ChangeDevicePwd), slotOf(&N::GetConfigInfo), slotOf(&N::SetCapabilities),
        slotOf(&N::SET_DeviceBlob), slotOf(&N::GetDeviceInformation), slotOf(&N::IsCamConnected),
        slotOf(&N::SetAlarmClbk), slotOf(&N::SetAuxClbk), slotOf(&N::SetMetaDataClbk),
        slotOf(&N::SetConfigChangedClbk), slotOf(&N::SetFwUploadClbk),
        slotOf(&N::SetDisconnectClbk), slotOf(&N::SetErrorLogClbk), slotOf(&N::UpdateData),
        slotOf(&N::SendMsg), slotOf(&N::SendCmd), slotOf(&N::SetIOEnabled),
        slotOf(&N::SetAuxValue), slotOf(&N::DeviceConnect), slotOf(&N::DeviceSetToDisconnect),
        slotOf(&N::DeviceDisconnect), slotOf(&N::GetConfiguration), slotOf(&N::SendConfiguration),
        slotOf(&N::FirmwareUpgrade), slotOf(&N::SetStreamMask), slotOf(&N::Release)};
    // Slots 0 to 36, with Release last. An operation appended behind Release would not show up
    // here, since only the listed names are compared; extend the list and the number together.
    EXPECT_EQ(primary, countTo(37));

    // PtzTour18 comes before PtzTour17, in slots 13 and 14. Putting them in numeric order would
    // exchange the two commands for a host.
    const std::vector<std::size_t> dome = {
        slotOf(&N::SetDomeDataClbk), slotOf(&N::Stop), slotOf(&N::Move), slotOf(&N::StopPanTilt),
        slotOf(&N::Zoom), slotOf(&N::SavePreset), slotOf(&N::GoToPreset),
        slotOf(&N::SetDomeAuxState), slotOf(&N::SetAutoIris), slotOf(&N::IncIris),
        slotOf(&N::SetAutoFocus), slotOf(&N::IncFocus), slotOf(&N::SetWiperState),
        slotOf(&N::PtzTour18), slotOf(&N::PtzTour17), slotOf(&N::SendOSDCommand),
        slotOf(&N::SetWashDome), slotOf(&N::SetThermalDome), slotOf(&N::ScrollThermalDome)};
    EXPECT_EQ(dome, countTo(19));

    // The two factory setters stand between the other analytics operations, in slots 4 and 7, and
    // not next to each other.
    const std::vector<std::size_t> analytics = {
        slotOf(&N::SetMotionEnabled), slotOf(&N::CreateDecoderFactory),
        slotOf(&N::CreateAnalyticsFactory), slotOf(&N::DeleteFactory),
        slotOf(&N::SetDecoderFactory), slotOf(&N::StartVideoDecoding),
        slotOf(&N::StopVideoDecoding), slotOf(&N::SetAnalyticFactory), slotOf(&N::StartAnalytics),
        slotOf(&N::StopAnalytics), slotOf(&N::SendJSON_Kalpuri), slotOf(&N::SendConfig_Kalpuri),
        slotOf(&N::GetConfig_Kalpuri), slotOf(&N::SetAI_Enabled)};
    EXPECT_EQ(analytics, countTo(14));

    // The eight channel operations in slots 0 to 7, with the callback setter in slot 5 between the
    // mounting type and SendVideo.
    const std::vector<std::size_t> videoChannel = {
        slotOf(&N::SetVideoChannel), slotOf(&N::GetVideoChannelIdx),
        slotOf(&N::GetVideoChannelName), slotOf(&N::GetMountingType), slotOf(&N::SetMountingType),
        slotOf(&N::SetVideoClbk), slotOf(&N::SendVideo), slotOf(&N::SET_ChannelBlob)};
    EXPECT_EQ(videoChannel, countTo(8));

    const std::vector<std::size_t> audio = {slotOf(&N::SetAudioChannel), slotOf(&N::SetAudioClbk),
                                            slotOf(&N::SendTalk), slotOf(&N::TalkTurnOnOff),
                                            slotOf(&N::SendAudioLocal)};
    EXPECT_EQ(audio, countTo(5));

    // GetUrl is last in slot 19, well away from SetUrl in slot 16, because the two blob setters
    // lie between them.
    const std::vector<std::size_t> encoder = {
        slotOf(&N::GetCodec), slotOf(&N::SetCodec), slotOf(&N::Connect),
        slotOf(&N::SetToDisconnect), slotOf(&N::Disconnect), slotOf(&N::IsConnected),
        slotOf(&N::ForceKeyFrame), slotOf(&N::GetVideoPort), slotOf(&N::SetVideoPort),
        slotOf(&N::GetWidth), slotOf(&N::GetHeight), slotOf(&N::SetResolution),
        slotOf(&N::GetAddInfo), slotOf(&N::SetAddInfo), slotOf(&N::SetProtocol),
        slotOf(&N::GetProtocol), slotOf(&N::SetUrl), slotOf(&N::SET_EncoderBlob),
        slotOf(&N::SET_ProtocolBlob), slotOf(&N::GetUrl)};
    EXPECT_EQ(encoder, countTo(20));

    const std::vector<std::size_t> import = {
        slotOf(&N::SetImportClbk), slotOf(&N::StartImport), slotOf(&N::SetImportBandwidth),
        slotOf(&N::AbortImport), slotOf(&N::ImportCamRemoteRecording)};
    EXPECT_EQ(import, countTo(5));
    // The only operation listed for this interface. Slot 0 means the member pointer holds exactly
    // 1.
    EXPECT_EQ(slotOf(&N::SendText), 0u);
}

// Casting the device to an interface adds a fixed offset, and a host built separately relies on
// the same offsets. Reordering the bases, or giving one of them a data member, moves the ones
// behind it.
TEST(DeviceInterfaceLayout, BasesFollowOneAnotherInOrderEachWithItsTable) {
    Telvar::DevInterfWrap table;
    table.setDefaults();
    // Built directly on a default table with no handle and no model, since only addresses are
    // examined and no operation is called.
    CNetCamera object(&table, nullptr, nullptr);
    INetworkCamera* camera = &object;
    // The static_cast at each use does the base adjustment. The reinterpret_cast here then only
    // reads the address, so the difference is the base's offset within the object.
    const auto at = [camera](auto* base) {
        return reinterpret_cast<std::uintptr_t>(base) - reinterpret_cast<std::uintptr_t>(camera);
    };
    const std::vector<std::uintptr_t> offsets = {
        at(static_cast<INetGenDev*>(camera)),    at(static_cast<INetDomeDev*>(camera)),
        at(static_cast<IAnalyticsDev*>(camera)), at(static_cast<INetVideoChan*>(camera)),
        at(static_cast<INetAudioDev*>(camera)),  at(static_cast<INetVideoEnc*>(camera)),
        at(static_cast<INetImportVideo*>(camera)), at(static_cast<INetText*>(camera))};
    std::vector<std::uintptr_t> expected;
    // Eight bases of one table pointer each. With 8-byte pointers the offsets are 0, 8, 16 and so
    // on up to 56.
    for (std::uintptr_t i = 0; i < 8; ++i) expected.push_back(i * sizeof(void*));
    EXPECT_EQ(offsets, expected);
}

// --- the object's own answers -----------------------------------------------------

TEST_F(DeviceObjectTest, ModelVendorDescriptionAndSendCmdAreAnsweredWithoutThePlugin) {
    EXPECT_EQ(camera->GetModel(), model()->getModel());
    EXPECT_STREQ(camera->GetModel(), "Model0");
    EXPECT_STREQ(camera->GetVendor(), "TestVendor");
    EXPECT_EQ(camera->GetXmlDesc(), 100u);
    // Device models leave SendCmd at its default.
    EXPECT_EQ(camera->SendCmd(1, 2, 3, 4, 5, 6, 7), Word{Telvar::DevResult::NotAvailable});
    // The mask is stored in the object and not forwarded. It is read back from the concrete class
    // through its atomic load.
    camera->SetStreamMask(0x12345678);
    EXPECT_EQ(static_cast<CNetCamera*>(camera)->streamMask.load(), 0x12345678u);
    // Checked once at the end, so it covers every operation called above.
    EXPECT_TRUE(log().snapshot().empty());
}

// A table may have entries left null. The device has to test these before calling, since a call
// through a null function pointer would crash. The object is built without a manager so that
// single entries can be removed from a default table.
TEST(DeviceObjectGuards, MissingEntriesAnswerWithoutACall) {
    Telvar::DevInterfWrap table;
    table.setDefaults();
    table.GetConfigInfo = nullptr;
    table.SetCapabilities = nullptr;
    // One missing entry disables both PtzTour18 and PtzTour17, because they share it.
    table.PtzTour = nullptr;
    table.SendTalk = nullptr;
    table.TalkTurnOnOff = nullptr;
    CNetCamera camera(&table, reinterpret_cast<Telvar::DevHandle>(deviceHandle), nullptr);
    EXPECT_EQ(camera.GetConfigInfo(1, 2, 3), Word{Telvar::DevResult::NotImplemented});
    // There is no result to compare. The check is that the call returns at all.
    camera.SetCapabilities(1, 2, 3, 4);
    EXPECT_EQ(camera.PtzTour18(1, 2), Word{Telvar::DevResult::NotImplemented});
    EXPECT_EQ(camera.PtzTour17(1, 2), Word{Telvar::DevResult::NotImplemented});
    // The two talk operations answer 0 for a missing entry, unlike GetConfigInfo and PtzTour,
    // which answer NotImplemented. Their result alone therefore does not tell a host that the
    // entry is missing.
    EXPECT_EQ(camera.SendTalk(1, 2, 3), 0u);
    EXPECT_EQ(camera.TalkTurnOnOff(1, 2, 3), 0u);
}

// --- codec words ----------------------------------------------------------------------

TEST_F(DeviceObjectTest, SetCodecSendsTheCodeOfTheWordIgnoringCase) {
    // Upper, lower and other spellings are mixed on purpose of the case rule. JPEG and mjpeg share
    // code 8, so a code does not always lead back to the word that was set.
    const struct {
        const char* word;
        Word code;
    } cases[] = {{"MPEG4", 4},   {"h264", 6},     {"JPEG", 8},
                 {"H263", 10},   {"mjpeg", 8},    {"MPEG4-R5", 11},
                 {"MXPEG", 12},  {"profile dependent", 100}, {"H265", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        log().clear();
        // Each word gets its own answer, 44 for MPEG4 and 46 for h264, which shows that the
        // plug-in's result comes back and not the code itself.
        setResult("SetCodec", 40 + c.code);
        EXPECT_EQ(as<INetVideoEnc>(*camera).SetCodec(c.word, 3), 40 + c.code);
        const auto calls = log().snapshot();
        ASSERT_EQ(calls.size(), 1u);
        // The plug-in sees the code in place of the word, then the second argument unchanged, then
        // the handle.
        EXPECT_EQ(calls[0].words, (std::vector<Word>{c.code, 3, deviceHandle}));
    }
}

TEST_F(DeviceObjectTest, SetCodecWithAnUnknownWordCallsNothingAndFails) {
    // The whole word must match. A trailing blank, the shortened "MPEG4-R", the lengthened "JPEGX"
    // and an inserted dot are all refused, as is an empty word.
    for (const char* codec : {"H264 ", "", "MPEG", "MPEG4-R", "JPEGX", "H.264"}) {
        SCOPED_TRACE(codec);
        // Any value but zero passes. The test does not pin down which error code is returned.
        EXPECT_NE(as<INetVideoEnc>(*camera).SetCodec(codec, 3), 0u);
    }
    EXPECT_TRUE(log().snapshot().empty());
}

TEST_F(DeviceObjectTest, GetCodecNamesOnlyTheKnownCodes) {
    // Not the mirror image of SetCodec: 14 and 100 can be set by word but have no name here, and
    // code 12 is spelled "MxPEG". Unknown codes, up to the largest word, give an empty string and
    // not null, so a host can read the result without a check.
    const struct {
        Word code;
        const char* word;
    } cases[] = {{4, "MPEG4"}, {6, "H264"},     {8, "JPEG"}, {10, "H263"}, {11, "MPEG4-R5"},
                 {12, "MxPEG"}, {14, ""},       {100, ""},   {0, ""},      {7, ""},
                 {~Word{0}, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setResult("GetCodec", c.code);
        EXPECT_STREQ(as<INetVideoEnc>(*camera).GetCodec(1), c.word);
    }
}

// --- connecting ------------------------------------------------------------------------

TEST_F(DeviceObjectTest, ConnectUndoesAFailedAttemptExceptNoAudioData) {
    // An answer of 0 or 20 leaves the connection alone. With 7, 1 or 21 the device calls
    // Disconnect after the failed attempt. 21 stands right beside 20 to show that the exception is
    // a single value and not a range.
    const struct {
        Word answer;
        bool disconnects;
    } cases[] = {{0, false}, {20, false}, {7, true}, {1, true}, {21, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        log().clear();
        setResult("Connect", c.answer);
        // Disconnect answers something unlike any Connect answer in the table, so the next check
        // proves that the host gets the reason of the failure and not the result of the cleanup.
        setResult("Disconnect", 99);
        EXPECT_EQ(as<INetVideoEnc>(*camera).Connect(6), c.answer);
        const auto calls = log().snapshot();
        ASSERT_EQ(calls.size(), c.disconnects ? 2u : 1u);
        EXPECT_EQ(calls[0].name, "Connect");
        EXPECT_EQ(calls[0].words, (std::vector<Word>{deviceHandle, 6}));
        if (c.disconnects) {
            EXPECT_EQ(calls[1].name, "Disconnect");
            // The cleanup must use the same handle and the same argument as the failed attempt, or
            // it would disconnect something else.
            EXPECT_EQ(calls[1].words, (std::vector<Word>{deviceHandle, 6}));
        }
    }
}

// These two stop at handle zero with InvalidData and do not reach the plug-in. Since Connect never
// calls its entry here, there is no failed attempt to undo either.
TEST_F(DeviceObjectTest, ConnectAndDisconnectRefuseHandleZeroWithoutACall) {
    setResult("createDevice", 0);
    extra = create();
    ASSERT_NE(extra, nullptr);
    log().clear();
    EXPECT_EQ(as<INetVideoEnc>(*extra).Connect(6), Word{Telvar::DevResult::InvalidData});
    EXPECT_EQ(as<INetVideoEnc>(*extra).Disconnect(6), Word{Telvar::DevResult::InvalidData});
    EXPECT_TRUE(log().snapshot().empty());
}

// --- reply buffers ---------------------------------------------------------------------

struct ReplyCase {
    const char* entry;
    // The most characters the operation returns. Longer text from the plug-in is cut to this
    // length.
    std::size_t size;
    // True when the output is assigned whatever the plug-in answers. False when a non-zero answer
    // leaves the caller's string as it was.
    bool alwaysWritten;
    std::function<Word(INetworkCamera&, std::string&)> call;
};

// Runs three operations against five plug-in behaviours, so each operation meets success, failure,
// an empty reply and an overlong one.
TEST_F(DeviceObjectTest, ReplyBuffersAreCopiedOutAsTheirOperationDecides) {
    const ReplyCase operations[] = {
        {"GetVideoChannelName", 256, false,
         [](INetworkCamera& c, std::string& out) { return as<INetVideoChan>(c).GetVideoChannelName(out); }},
        {"SendJSON_Kalpuri", 5000, true,
         [](INetworkCamera& c, std::string& out) {
             return as<IAnalyticsDev>(c).SendJSON_Kalpuri("{}", out);
         }},
        {"GetConfig_Kalpuri", 8000, true,
         [](INetworkCamera& c, std::string& out) { return as<IAnalyticsDev>(c).GetConfig_Kalpuri(out); }},
    };
    const struct {
        Word answer;
        // The 9000 characters exceed the largest buffer of 8000, so every operation has to cut
        // them. An empty reply shows that the buffer starts out as an empty string, because
        // nothing is written to it.
        std::string written;  // by the plug-in; empty writes nothing
    } replies[] = {{0, "reply"}, {5, "reply"}, {5, ""}, {0, ""}, {0, std::string(9000, 'x')}};
    for (const ReplyCase& op : operations) {
        for (const auto& reply : replies) {
            SCOPED_TRACE(std::string(op.entry) + " answering " + std::to_string(reply.answer) +
                         " after writing " + std::to_string(reply.written.size()) + " bytes");
            setResult(op.entry, reply.answer);
            setReplyText(reply.written);
            // Reset for each pair, so an output that was not touched can be recognised.
            std::string out = "before";
            EXPECT_EQ(op.call(*camera, out), reply.answer);
            // Answer 5 with "reply" leaves "before" for GetVideoChannelName but gives "reply" for
            // the other two. The long reply comes back as 256, 5000 or 8000 characters. The full
            // size is kept, so the copy cannot depend on a terminator within those characters.
            const std::string expected = (reply.answer == 0 || op.alwaysWritten)
                                             ? reply.written.substr(0, op.size)
                                             : "before";
            EXPECT_EQ(out, expected);
        }
    }
}

// SendJSON_Kalpuri passes the request, the buffer, its size and the handle, so the size is word 2.
// GetConfig_Kalpuri has no request, so its size is word 1. The buffer addresses belong to the
// device and are not compared.
TEST_F(DeviceObjectTest, ReplyBufferEntriesGetTheirSizesAndTheRequest) {
    std::string out;
    as<IAnalyticsDev>(*camera).SendJSON_Kalpuri("{\"q\":1}", out);
    as<IAnalyticsDev>(*camera).GetConfig_Kalpuri(out);
    const auto calls = log().snapshot();
    ASSERT_EQ(calls.size(), 2u);
    // Compared as text recorded by the plug-in, not as an address as in the forwarding table.
    EXPECT_EQ(textArgument("SendJSON_Kalpuri", 0), "{\"q\":1}");
    EXPECT_EQ(calls[0].words[2], 5000u);
    EXPECT_EQ(calls[0].words[3], deviceHandle);
    EXPECT_EQ(calls[1].words[1], 8000u);
    EXPECT_EQ(calls[1].words[2], deviceHandle);
}

TEST_F(DeviceObjectTest, DeviceInformationFillsAllFiveOutputsOnlyOnSuccess) {
    std::string out[5];
    // Refills all five strings before each call, so an output the device skipped still reads
    // "before" and not the text of the previous call.
    const auto ask = [&] {
        for (std::string& text : out) text = "before";
        return camera->GetDeviceInformation(out[0], out[1], out[2], out[3], out[4]);
    };
    setReplyText("abc");
    EXPECT_EQ(ask(), 0u);
    // The plug-in puts the number of the output in front of the text, so out[0] is "1abc" and
    // out[4] is "5abc". Two outputs exchanged on the way would show.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], std::to_string(i + 1) + "abc");

    setReplyText(std::string(3000, 'y'));
    EXPECT_EQ(ask(), 0u);
    // The first four outputs hold 100 characters, the digit and 99 of the 3000 written. The fifth
    // holds 2048, the digit and 2047 more.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], std::to_string(i + 1) + std::string(99, 'y'));
    EXPECT_EQ(out[4], "5" + std::string(2047, 'y'));

    // The long reply text is still set. Only the answer changes, so it alone must keep the outputs
    // from being assigned.
    setResult("GetDeviceInformation", 5);
    EXPECT_EQ(ask(), 5u);
    for (const std::string& text : out) EXPECT_EQ(text, "before");
}

// --- 32-bit results --------------------------------------------------------------------

// A plug-in built with a 32-bit result type leaves the upper half of the
// result word on a 64-bit target to whatever the register last held. Only the
// low half decides; the word itself still goes back to the host unchanged.
constexpr Word upperJunk = static_cast<Word>(0xDEADBEEF00000000ull);

// Where Word has 32 bits the cast drops the upper half, upperJunk is 0, and this test repeats the
// plain cases.
TEST_F(DeviceObjectTest, ResultsAreJudgedByTheirLow32Bits) {
    // One code for each path through Connect: success, the tolerated 20 and a real failure.
    for (const Word code : {Word{0}, Word{20}, Word{7}}) {
        SCOPED_TRACE("Connect answering " + std::to_string(code));
        log().clear();
        // Code 20 becomes 0xDEADBEEF00000014 on a 64-bit target. Comparing the whole word with 0
        // or 20 would take it for a failure and send a needless Disconnect.
        setResult("Connect", upperJunk | code);
        EXPECT_EQ(as<INetVideoEnc>(*camera).Connect(6), upperJunk | code);
        const auto calls = log().snapshot();
        EXPECT_EQ(calls.size(), code == 7 ? 2u : 1u) << "Disconnect only after a failure";
    }

    setResult("GetCodec", upperJunk | 6);
    EXPECT_STREQ(as<INetVideoEnc>(*camera).GetCodec(1), "H264");

    setReplyText("abc");
    // The low half is 0, so this counts as success and the name must be copied out, although the
    // word as a whole is not zero.
    setResult("GetVideoChannelName", upperJunk);
    std::string name = "before";
    EXPECT_EQ(as<INetVideoChan>(*camera).GetVideoChannelName(name), upperJunk);
    EXPECT_EQ(name, "abc");

    setResult("GetDeviceInformation", upperJunk);
    std::string out[5];
    EXPECT_EQ(camera->GetDeviceInformation(out[0], out[1], out[2], out[3], out[4]), upperJunk);
    EXPECT_EQ(out[0], "1abc");
    EXPECT_EQ(out[4], "5abc");
}

// --- factories -------------------------------------------------------------------------

TEST_F(DeviceObjectTest, FactorySettersPassACopyAndKeepNoReference) {
    // The local pointer is the only owner at the start, which gives the later counts a known base.
    const auto factory = std::make_shared<int>(7);
    as<IAnalyticsDev>(*camera).SetDecoderFactory(factory);
    as<IAnalyticsDev>(*camera).SetAnalyticFactory(factory);
    // Back to one owner after both calls, so neither the device nor the plug-in kept a reference.
    // A setter that stored its argument would leave 2 or more.
    EXPECT_EQ(factory.use_count(), 1);
    const auto calls = log().snapshot();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "SetDecoderFactory");
    EXPECT_EQ(calls[1].name, "SetAnalyticFactory");
    for (const auto& call : calls) {
        // The caller's, the operation's argument and the entry's own copy.
        EXPECT_EQ(call.words, (std::vector<Word>{3, deviceHandle}));
    }
}

// --- text-stream devices ---------------------------------------------------------------

TEST_F(DeviceObjectTest, TextStreamDeviceKeepsDefaultsOutsideItsEntries) {
    // From here path names the second plug-in, so log() no longer shows calls made on camera,
    // which still belongs to "dev_object".
    load("textstream_basic");
    extra = create("TextVendor", "Model0");
    ASSERT_NE(extra, nullptr);
    log().clear();
    std::string name = "before";
    std::string info[5] = {"b", "b", "b", "b", "b"};
    // Success with an empty result: the default answers 0 and writes nothing, and the device still
    // replaces "before" with the empty buffer.
    EXPECT_EQ(as<INetVideoChan>(*extra).GetVideoChannelName(name), 0u);
    EXPECT_EQ(extra->GetDeviceInformation(info[0], info[1], info[2], info[3], info[4]), 0u);
    EXPECT_EQ(name, "");
    for (const std::string& text : info) EXPECT_EQ(text, "");
    const auto factory = std::make_shared<int>(7);
    as<IAnalyticsDev>(*extra).SetDecoderFactory(factory);
    as<IAnalyticsDev>(*extra).SetAnalyticFactory(factory);
    // The defaults for the factory setters must not hold on to the pointer either.
    EXPECT_EQ(factory.use_count(), 1);
    // Only the metadata setter reaches the plug-in.
    as<INetVideoChan>(*extra).SetVideoClbk(&noVideo, 1);
    as<INetAudioDev>(*extra).SetAudioClbk(&noAudio, 1);
    as<INetImportVideo>(*extra).SetImportClbk(nullptr, nullptr, nullptr, 1, 2);
    extra->SetMetaDataClbk(&noMetaData, 1);
    EXPECT_EQ(log().names(), (std::vector<std::string>{"TS_SetMetaDataClbk"}));
}

// --- release ---------------------------------------------------------------------------

TEST_F(DeviceObjectTest, ReleaseQuitsOnceAndGivesTheModelUseBackOnce) {
    // A second device of the same model raises the use count to 2, one for camera and one for
    // extra.
    extra = create();
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(model()->getUseCount(), 2);
    log().clear();
    extra->Release();
    EXPECT_EQ(model()->getUseCount(), 1);
    // Releasing again must neither quit the handle a second time nor take away the use that camera
    // still holds. TearDown depends on this, since it releases extra once more before deleting it.
    extra->Release();
    EXPECT_EQ(model()->getUseCount(), 1);
    const auto calls = log().snapshot();
    // Two Release calls, but a single "Quit" in the log.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "Quit");
    EXPECT_EQ(calls[0].words, (std::vector<Word>{deviceHandle}));
    // The other device still drives the model's table.
    camera->GetId();
    EXPECT_EQ(log().snapshot().back().name, "GetId");
}

// With handle zero there is nothing to quit in the plug-in, but the device was still counted as a
// use of the model. The count of 1 that remains is camera's.
TEST_F(DeviceObjectTest, ReleaseWithHandleZeroQuitsNothingButGivesTheUseBack) {
    setResult("createDevice", 0);
    extra = create();
    ASSERT_NE(extra, nullptr);
    log().clear();
    extra->Release();
    EXPECT_TRUE(log().snapshot().empty());
    EXPECT_EQ(model()->getUseCount(), 1);
}

TEST_F(DeviceObjectTest, DeletingWithoutReleaseCallsNothingAndKeepsTheUse) {
    // Kept in a local and not in extra, because TearDown would otherwise release and delete an
    // object that is already gone.
    INetworkCamera* device = create();
    ASSERT_NE(device, nullptr);
    log().clear();
    delete device;
    EXPECT_TRUE(log().snapshot().empty());
    // Deleting leaves both uses counted, so giving the use back is the work of Release and not of
    // the destructor.
    EXPECT_EQ(model()->getUseCount(), 2);
    // Returns the use left behind by hand, so the model is not still counted as used when the
    // fixture is torn down.
    model()->release();
}

// A plug-in whose "Quit" throws: the model's use still comes back, so the
// plug-in can be unloaded, and the exception does not reach the host.
struct ThrowingQuitCase {
    const char* plugin;
    const char* vendor;
    // The entry that throws. The two kinds of plug-in name it differently, so it is part of the
    // case and also the name expected in the log.
    const char* quit;
};

// Builds on ManagerTest and not on DeviceObjectTest, so no other device is alive. Only then can
// the model's use count reach 0 and the plug-in be unloaded.
class ThrowingQuitTest : public ManagerTest, public ::testing::WithParamInterface<ThrowingQuitCase> {};

TEST_P(ThrowingQuitTest, ReleaseGivesTheUseBackAndThePluginCanBeUnloaded) {
    const ThrowingQuitCase& c = GetParam();
    PluginFolder folder{c.plugin};
    const std::string path = folder.path(pluginFile(c.plugin));
    ASSERT_TRUE(manager->loadPlugin(path.c_str(), Telvar::LoadAll));
    // The handle must not be zero, or Release would skip the quit entry and nothing would throw.
    pluginFunction<SetResultFn>(path, "testSetResult")("createDevice", deviceHandle);
    // Armed before the device is made, and it concerns the quit entry alone, so creation still
    // succeeds.
    pluginFunction<void (*)(const char*)>(path, "testThrowFrom")(c.quit);
    char model[] = "Model0";
    char address[] = "10.0.0.1";
    INetworkCamera* device = manager->NDeviceCreate(1, c.vendor, model, "user", "pw", 80, address);
    ASSERT_NE(device, nullptr);
    callLogOf(path).clear();

    EXPECT_NO_THROW(device->Release());
    EXPECT_NO_THROW(device->Release());  // quits nothing the second time
    // The entry is logged once although it throws. The device counts as quit after the failed
    // attempt, so the second Release does not try again.
    EXPECT_EQ(callLogOf(path).names(), (std::vector<std::string>{c.quit}));
    // Checked before the delete, so it is Release that gave the use back in spite of the
    // exception.
    EXPECT_EQ(manager->devices().GetCameraRef(c.vendor, "Model0")->getUseCount(), 0);
    // The object goes while its plug-in is still loaded, and the unloading below then happens with
    // no device left.
    delete device;
    EXPECT_EQ(manager->unLoadPlugin(path.c_str()), 1);
    // The manager's answer of 1 is not enough. This confirms that the library has really left the
    // process.
    EXPECT_FALSE(testsupport::moduleIsLoaded(path));
}

// Runs the test once for each kind of plug-in. The last argument names each run after its plug-in,
// so the names must stay unique and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, ThrowingQuitTest,
                         ::testing::Values(ThrowingQuitCase{"dev_basic", "TestVendor", "Quit"},
                                           ThrowingQuitCase{"textstream_basic", "TextVendor",
                                                            "TS_Quit"}),
                         [](const auto& info) { return std::string(info.param.plugin); });

}  // namespace
