# Variants for the deployment client.
telvar_add_test_plugin(depl_discovery SOURCE deployment_discovery.cpp)
telvar_add_test_plugin(depl_discovery_other SOURCE deployment_discovery.cpp
  DEFINES TEST_DISCOVERY_NAME="OtherDiscovery")
device_plugin(depl_device TEST_VENDOR="DeplVendor")
telvar_add_test_plugin(depl_fleet SOURCE deployment_discovery.cpp
  DEFINES TEST_DISCOVERY_NAME="FleetDiscovery" TEST_BUILT_IN_FLEET)
