# Runs lupdate over the sources in script mode:
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<project> -DOUTPUT=<file.ts> [-DENGLISH=ON] -P TranslationTemplate.cmake
# Every text in tr() or QCoreApplication::translate() goes into OUTPUT, which is created or brought
# up to date: translations already in it stay, texts no longer in the sources are dropped. With
# ENGLISH, only the counted texts go in and the file is the English one, whose singular and plural
# forms are filled in by hand. Any message from lupdate (a tr() where no class gives it a context,
# a text it cannot read) fails the run: such a text would be missing from every translation.
foreach(variable LUPDATE SOURCE_DIR OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "TranslationTemplate.cmake needs -D${variable}=...")
    endif()
endforeach()

if(ENGLISH)
    set(options -pluralonly -target-language en -locations none)
else()
    set(options -locations relative)
endif()
execute_process(
    COMMAND ${LUPDATE} -silent -no-obsolete -source-language en ${options}
            -I ${SOURCE_DIR}/src ${SOURCE_DIR}/src -ts ${OUTPUT}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE messages
    ERROR_VARIABLE messages)
if(NOT result EQUAL 0 OR NOT messages STREQUAL "")
    message(FATAL_ERROR "lupdate failed on the sources (exit status ${result}):\n${messages}")
endif()
