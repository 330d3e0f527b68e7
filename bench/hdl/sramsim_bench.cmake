# sramsim_bench: sramsim per step against a bare loop and against HDL models of
# the same SRAM (Verilator and GHDL, each only when the tool is installed), and
# MAT files of a whole bank against plain file I/O.
add_executable(sramsim_bench ${CMAKE_CURRENT_LIST_DIR}/../sramsim_bench.cpp)
target_link_libraries(sramsim_bench PRIVATE simhost benchmark::benchmark)
target_compile_definitions(sramsim_bench PRIVATE SRAMSIM_DIR="$<TARGET_FILE_DIR:sramsim>")
add_dependencies(sramsim_bench sramsim)

find_program(VERILATOR_EXECUTABLE verilator)
if(VERILATOR_EXECUTABLE)
  execute_process(COMMAND ${VERILATOR_EXECUTABLE} --getenv VERILATOR_ROOT
                  OUTPUT_VARIABLE verilator_root OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(vsram_dir ${CMAKE_CURRENT_BINARY_DIR}/verilated_sram)
  set(vsram_libs ${vsram_dir}/Vsram__ALL.a)
  add_custom_command(
    OUTPUT ${vsram_libs}
    # Verilator runs make itself; without the parent's MAKEFLAGS that child
    # make does not look for a jobserver it cannot reach (and warn about it).
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
            ${VERILATOR_EXECUTABLE} --cc --build -O3 --top-module sram --prefix Vsram
            --Mdir ${vsram_dir} -MAKEFLAGS "OPT_FAST=-O2 OPT_SLOW=-O2"
            ${CMAKE_CURRENT_LIST_DIR}/sram.v
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sram.v
    COMMENT "Verilating the SRAM model"
    VERBATIM)
  add_custom_target(sramsim_bench_verilated DEPENDS ${vsram_libs})
  find_package(Threads REQUIRED)
  add_dependencies(sramsim_bench sramsim_bench_verilated)
  target_include_directories(sramsim_bench SYSTEM PRIVATE
    ${vsram_dir} ${verilator_root}/include ${verilator_root}/include/vltstd)
  target_compile_definitions(sramsim_bench PRIVATE SRAMSIM_BENCH_VERILATOR
    VM_COVERAGE=0 VM_SC=0 VM_TRACE=0 VM_TRACE_FST=0 VM_TRACE_VCD=0)
  # The Verilator runtime, built here without the project's warning flags.
  set(verilated_sources ${verilator_root}/include/verilated.cpp
                        ${verilator_root}/include/verilated_threads.cpp)
  set_source_files_properties(${verilated_sources} PROPERTIES COMPILE_OPTIONS "-w")
  target_sources(sramsim_bench PRIVATE ${verilated_sources})
  target_link_libraries(sramsim_bench PRIVATE ${vsram_libs} Threads::Threads)
else()
  message(STATUS "verilator not found: sramsim_bench runs without the Verilator model")
endif()

find_program(GHDL_EXECUTABLE ghdl)
if(GHDL_EXECUTABLE)
  set(ghdl_dir ${CMAKE_CURRENT_BINARY_DIR}/ghdl_sram)
  file(MAKE_DIRECTORY ${ghdl_dir})
  add_custom_command(
    OUTPUT ${ghdl_dir}/work-obj08.cf
    COMMAND ${GHDL_EXECUTABLE} -a --std=08 --workdir=. ${CMAKE_CURRENT_LIST_DIR}/sram.vhd
            ${CMAKE_CURRENT_LIST_DIR}/sram_tb.vhd
    COMMAND ${GHDL_EXECUTABLE} -e --std=08 --workdir=. sram_tb
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sram.vhd ${CMAKE_CURRENT_LIST_DIR}/sram_tb.vhd
    WORKING_DIRECTORY ${ghdl_dir}
    COMMENT "Analysing the SRAM model with GHDL"
    VERBATIM)
  add_custom_target(sramsim_bench_ghdl DEPENDS ${ghdl_dir}/work-obj08.cf)
  add_dependencies(sramsim_bench sramsim_bench_ghdl)
  target_compile_definitions(sramsim_bench PRIVATE SRAMSIM_BENCH_GHDL
    GHDL_EXECUTABLE="${GHDL_EXECUTABLE}" GHDL_WORKDIR="${ghdl_dir}")
else()
  message(STATUS "ghdl not found: sramsim_bench runs without the GHDL model")
endif()

# bench/instructions.sh once, to see that every hot path it counts still runs
# under cachegrind; the counts themselves are for people to read.
find_program(VALGRIND_EXECUTABLE valgrind)
if(VALGRIND_EXECUTABLE)
  add_test(NAME bench.instructions
           COMMAND ${PROJECT_SOURCE_DIR}/bench/instructions.sh ${PROJECT_BINARY_DIR})
else()
  message(STATUS "valgrind not found: bench/instructions.sh is not tested")
endif()
