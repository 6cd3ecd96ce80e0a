# Each fuzz entry point with a plain main, run over every seed of its corpus
# (fuzz/corpus/NAME for fuzz_NAME) as a test of the normal build.
set(TAV_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
foreach(name data_file analysis experiment_log record_range left_over_work_files
             tavsim_command_line scenario roster answers concentration_text stimulus_text)
  add_executable(fuzz_${name}_replay ${TAV_FUZZ_DIR}/fuzz_${name}.cpp ${TAV_FUZZ_DIR}/replay_main.cpp)
  target_link_libraries(fuzz_${name}_replay PRIVATE tavcore_internals)
  add_test(NAME fuzz_${name}_corpus COMMAND fuzz_${name}_replay ${TAV_FUZZ_DIR}/corpus/${name})
endforeach()
target_sources(fuzz_tavsim_command_line_replay PRIVATE ${PROJECT_SOURCE_DIR}/tools/command_line.cpp)
target_include_directories(fuzz_tavsim_command_line_replay PRIVATE ${PROJECT_SOURCE_DIR}/tools)
