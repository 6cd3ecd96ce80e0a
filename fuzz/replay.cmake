# The fuzz entry point with a plain main, run over every seed of fuzz/corpus as a test of the
# normal build.
set(TAV_FUZZ_DIR ${PROJECT_SOURCE_DIR}/fuzz)
add_executable(fuzz_data_file_replay ${TAV_FUZZ_DIR}/fuzz_data_file.cpp ${TAV_FUZZ_DIR}/replay_main.cpp)
target_link_libraries(fuzz_data_file_replay PRIVATE tavcore)
add_test(NAME fuzz_data_file_corpus COMMAND fuzz_data_file_replay ${TAV_FUZZ_DIR}/corpus)
