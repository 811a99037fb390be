/*
 * Runs a program to its end and measures it, and reads whole files back. Spawn builds the argument
 * and environment arrays, forks, then blocks in wait4 while the child points its output at the
 * files and becomes the program. Meanwhile another thread can read the process id through
 * `running`.
 */
#include "sim/Child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

namespace quokka::sim {

Child Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            const std::string& outFile, const std::string& errFile, std::atomic<pid_t>* running) {
    Child c;
    // Everything the child needs is made before the fork: other threads may hold locks.
    std::vector<std::string> envText;
    // Inherited variables that `env` also names are left out, so the program sees one value for
    // them: the caller's.
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (!env.count(kv.substr(0, kv.find('=')))) envText.push_back(kv);
    }
    for (auto& [k, v] : env)
        envText.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envText)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id shows that.
        if (getppid() != parent) _exit(127);
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0) return c;
    if (running) *running = pid;
    int status = 0;
    struct rusage ru {};
    // A signal to this process can interrupt the wait; without the retry the child's status would
    // be lost.
    while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    if (running) *running = 0;
    c.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
            static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    // A program that returns 3 gives 3; one killed by a signal gives -1.
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return c;
}

std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace quokka::sim
