# Variants for the device object, device creation and model mapping.
set(DEVICE_OBJECT_HOOKS
  TEST_DEVICE_OBJECT_HOOKS createDevice=createDevice_generated
  SetSecurityOpt=SetSecurityOpt_generated GetVideoChannelName=GetVideoChannelName_generated
  GetDeviceInformation=GetDeviceInformation_generated SendJSON_Kalpuri=SendJSON_Kalpuri_generated
  GetConfig_Kalpuri=GetConfig_Kalpuri_generated)

device_plugin(dev_object ${DEVICE_OBJECT_HOOKS})
device_plugin(json_hisilicon ${DEVICE_OBJECT_HOOKS} TEST_VENDOR="Hisilicon")
device_plugin(json_nvidia ${DEVICE_OBJECT_HOOKS} TEST_VENDOR="NVIDIA" TEST_MODEL_COUNT=2
  [[TEST_MODEL_NAMES="Analog Camera","Other"]])

device_plugin(map_single TEST_VENDOR="Single" TEST_MODEL_NAMES="OnlyOne")
device_plugin(map_axis TEST_VENDOR="Axis" TEST_MODEL_COUNT=2 [[TEST_MODEL_NAMES="P-Series","Q-Series"]])
device_plugin(map_samsung TEST_VENDOR="Samsung" TEST_MODEL_COUNT=2 [[TEST_MODEL_NAMES="S1","S2"]])
device_plugin(map_sony TEST_VENDOR="Sony" TEST_MODEL_COUNT=2 [[TEST_MODEL_NAMES="Bullet","Box"]])
device_plugin(map_sentry [[TEST_VENDOR="Sentry 360"]] TEST_MODEL_COUNT=2
  [[TEST_MODEL_NAMES="Fisheye","Multi"]])
device_plugin(map_brevant TEST_VENDOR="BrevantD" TEST_MODEL_COUNT=3 [[TEST_MODEL_NAMES="JX","QW","ZR"]])
device_plugin(map_oncamonvif TEST_VENDOR="OncamOnvif" TEST_MODEL_COUNT=2 [[TEST_MODEL_NAMES="A","B"]])
device_plugin(map_other TEST_VENDOR="OtherVendor" TEST_MODEL_COUNT=3
  [[TEST_MODEL_NAMES="M-1","M-2","M-3"]])
