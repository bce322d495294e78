// Airfoil files made during the test run by a real producer: Debian's xfoil, through
// tests/producers/make_airfoils.py.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace korvex::test {

// Writes naca2412_selig.dat (by xfoil) and naca2412_lednicer.dat (the same points) into
// `folder`; a failure says why (xfoil missing: run scripts/install-deps).
inline ::testing::AssertionResult makeAirfoils(const std::string& folder) {
    const std::string python = "/usr/bin/python3";
    const std::string script = KORVEX_AIRFOIL_PRODUCER;
    const std::string log = folder + "/producer.txt";
    std::vector<char*> argv{const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                            const_cast<char*>(folder.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return ::testing::AssertionFailure()
               << python << " cannot be run: install it with scripts/install-deps";
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    std::ifstream in(log);
    return ::testing::AssertionFailure()
           << "making the airfoils failed (xfoil comes with scripts/install-deps):\n"
           << std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace korvex::test
