# Copies the shipped skins and the sample photo into the program folder. file(COPY) keeps the
# files' times, so the skin catalogue there is not made stale by a rebuild of the project.
if(EXISTS "${SOURCE}/skin")
  file(COPY "${SOURCE}/skin/" DESTINATION "${DESTINATION}/skin" PATTERN "README.md" EXCLUDE)
endif()
if(EXISTS "${SOURCE}/kelvaMIRON.jpg")
  file(COPY "${SOURCE}/kelvaMIRON.jpg" DESTINATION "${DESTINATION}")
endif()
