# Translations. The texts in the code are English and write counts as "%n game(s)". The files in
# translations/ are named tarviksurge_<language>.ts: the English one holds the singular and plural
# of each counted text, and a file for another language goes beside it. lrelease compiles each
# into the UI library as the resource :/i18n/tarviksurge_<language>.qm, where
# installTranslations() looks for them.
file(GLOB TARVIK_TRANSLATIONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/translations/tarviksurge_*.ts)
set_source_files_properties(${TARVIK_TRANSLATIONS} PROPERTIES OUTPUT_LOCATION ${PROJECT_BINARY_DIR}/translations)
qt6_add_lrelease(tarviksurge_ui TS_FILES ${TARVIK_TRANSLATIONS} OPTIONS -silent
                 QM_FILES_OUTPUT_VARIABLE _qm_files NO_GLOBAL_TARGET)
qt6_add_resources(tarviksurge_ui tarviksurge_translations PREFIX /i18n BASE ${PROJECT_BINARY_DIR}/translations
                  FILES ${_qm_files})

# Not part of the build: `cmake --build build --target translation_template` writes every text of
# the sources into translations/tarviksurge.ts, the template for a new language;
# `--target english_translation` adds new counted texts to translations/tarviksurge_en.ts (and drops
# those no longer in the sources), to be given their singular and plural there.
set(_lupdate_script -DLUPDATE=$<TARGET_FILE:Qt6::lupdate> -DSOURCE_DIR=${PROJECT_SOURCE_DIR})
add_custom_target(translation_template
    COMMAND ${CMAKE_COMMAND} ${_lupdate_script} -DOUTPUT=${PROJECT_SOURCE_DIR}/translations/tarviksurge.ts
            -P ${PROJECT_SOURCE_DIR}/cmake/TranslationTemplate.cmake
    COMMENT "Writing translations/tarviksurge.ts"
    VERBATIM)
add_custom_target(english_translation
    COMMAND ${CMAKE_COMMAND} ${_lupdate_script} -DOUTPUT=${PROJECT_SOURCE_DIR}/translations/tarviksurge_en.ts
            -DENGLISH=ON -P ${PROJECT_SOURCE_DIR}/cmake/TranslationTemplate.cmake
    COMMENT "Updating translations/tarviksurge_en.ts"
    VERBATIM)
