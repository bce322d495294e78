// Runs a Python script of the test suite with Debian's /usr/bin/python3, which has the modules
// of the real partners the tests check against (LinuxCNC's interpreter, ezdxf); the one from
// PATH may be another build without them.
#pragma once

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace korvex::test {

struct ScriptRun {
    int status = -1;    // the exit status; -1 when it could not run or died of a signal
    std::string output; // standard output and error together
};

// `log` receives the output as it comes, for a person to read after a failure too.
inline ScriptRun runPythonScript(const std::string& script, const std::vector<std::string>& args,
                                 const std::string& log) {
    const std::string python = "/usr/bin/python3";
    std::vector<std::string> words{python, script};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {-1, python + " cannot be run: install it with scripts/install-deps"};
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(log);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

} // namespace korvex::test
