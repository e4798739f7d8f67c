# Variants for firmware upgrades: device_plugin.cpp's entries, with the ones
# that keep per-device state and report uploads taken from
# upgrade_device_plugin.cpp.
set(UPGRADE_ENTRIES
  createDevice=createDevice_generated Quit=Quit_generated GetIPAddr=GetIPAddr_generated
  GetUser=GetUser_generated GetPwd=GetPwd_generated SetFwUploadClbk=SetFwUploadClbk_generated
  FirmwareUpgrade=FirmwareUpgrade_generated)

function(upgrade_plugin name)
  device_plugin(${name} ${UPGRADE_ENTRIES} ${ARGN})
  target_sources(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/upgrade_device_plugin.cpp)
endfunction()

upgrade_plugin(upgrade_vontral TEST_VENDOR="Vontral" TEST_MODEL_COUNT=2
  [[TEST_MODEL_NAMES="Camera","Encoder"]])
upgrade_plugin(upgrade_other TEST_VENDOR="Acme" TEST_MODEL_NAMES="Cam-1")
# A plug-in that guards each device with a lock of its own, takes it in the
# device's getters and holds it while it reports.
upgrade_plugin(upgrade_locking TEST_VENDOR="Lockwell" TEST_MODEL_NAMES="Cam-L" TEST_DEVICE_LOCK)
# The deployment client's device vendor, reporting every chunk inline: a
# command run against it never waits without end, and a long fuzz run starts
# no thread per chunk.
upgrade_plugin(upgrade_depl TEST_VENDOR="DeplVendor" TEST_REPORT_INLINE)
