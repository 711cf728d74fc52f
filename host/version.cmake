# The one version source of kelm_pro. The Windows version resource and the Linux constants
# (host/hostinfo.h.in) are both generated from these values.
#
# The company and product names name the per-user data folder (<app data>/<company>/<product>):
# changing either moves every box file and the guide cache. Keep them from release to release.
set(KELM_HOST_COMPANY_NAME "kelm")
set(KELM_HOST_PRODUCT_NAME "kelm_pro")
set(KELM_HOST_FILE_DESCRIPTION "kelm_pro")
set(KELM_HOST_INTERNAL_NAME "kelm_pro")
set(KELM_HOST_ORIGINAL_FILENAME "kelm_pro.exe")
set(KELM_HOST_LEGAL_COPYRIGHT "Copyright (C) kelm. All rights reserved.")
set(KELM_HOST_VERSION_TEXT "4.0.2+1")

# The numeric form of the version text: 4.0.2+1 gives 4,0,2,1.
if(NOT KELM_HOST_VERSION_TEXT MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$")
  message(FATAL_ERROR "The host version must read major.minor.patch+build: ${KELM_HOST_VERSION_TEXT}")
endif()
set(KELM_HOST_VERSION_COMMAS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_4}")
set(KELM_HOST_VERSION_DOTS "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}.${CMAKE_MATCH_4}")
