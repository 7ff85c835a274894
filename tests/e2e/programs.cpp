/*
 * Maps each program name to its built path, fixed at build time, and builds run options that
 * preload the heap-refusing or write-logging library with its environment settings. reference_run
 * runs a program once, without arguments, in a fresh folder, and keeps its result and the files it
 * left for every later caller in the process.
 */
#include "programs.h"

#include <stdexcept>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

std::string program_path(std::string_view name) {
    static const std::map<std::string_view, std::string> paths = {
        {"drawdemo", E2E_PROGRAM_drawdemo},   {"bellpile", E2E_PROGRAM_bellpile},
        {"beamload", E2E_PROGRAM_beamload},   {"slopedraw", E2E_PROGRAM_slopedraw},
        {"slopebins", E2E_PROGRAM_slopebins}, {"diskhits", E2E_PROGRAM_diskhits},
        {"fault_probe", E2E_PROGRAM_fault_probe}, {"unit_probe", E2E_PROGRAM_unit_probe},
    };
    const auto found = paths.find(name);
    // An unknown name throws instead of yielding an empty path.
    if (found == paths.end()) throw std::invalid_argument("no program " + std::string(name));
    return found->second;
}

std::string refuse_alloc_library() { return E2E_REFUSE_ALLOC_LIBRARY; }

run_options alloc_refused(size_t size) {
    return {.preload = {refuse_alloc_library()}, .environment = {{"REFUSE_ALLOC_SIZE", std::to_string(size)}}};
}

std::string write_spy_library() { return E2E_WRITE_SPY_LIBRARY; }

run_options write_spy(std::vector<std::pair<std::string, std::string>> settings) {
    return {.preload = {write_spy_library()}, .environment = std::move(settings)};
}

const program_run& reference_run(const std::string& program) {
    // Map nodes never move on insert, so references returned earlier stay valid as more programs
    // are cached.
    static std::map<std::string, program_run> runs;
    auto found = runs.find(program);
    if (found == runs.end()) {
        temp_folder folder;
        program_run run;
        run.result = run_program(program_path(program), folder.path());
        // The folder's files are read before it goes at the end of this block.
        run.files = folder_files(folder.path());
        found = runs.emplace(program, std::move(run)).first;
    }
    return found->second;
}
