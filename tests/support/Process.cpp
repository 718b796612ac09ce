/*
 * Starts a child program with fork and exec, its stdout and stderr both on one pipe whose read end
 * the parent keeps non-blocking. Drain appends whatever is waiting there to m_output. m_status
 * stays -2 until the child is reaped, and each method checks it before signalling, reaping or
 * killing. Wait and WaitForOutput reap with WNOHANG between short drains, and the destructor kills
 * and reaps a child still unreaped. RunAndCapture runs one command to its end, and GameEnvironment
 * puts the sanitizer options ahead of the caller's entries.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

TestProcess::TestProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                         const std::vector<std::string>& env)
{
    int fds[2];
    // With no pipe no child starts: m_pid and m_fd stay -1.
    if (pipe(fds) != 0) return;
    // Taken before fork so that the child can tell afterwards whether this process is still its
    // parent.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // A test killed (its time out, an interrupt) takes its game and its
        // X server with it: left running, they would slow every test after.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A parent gone before prctl took effect would never send the death signal, so the child
        // leaves at once with 125.
        if (getppid() != parent) _exit(125);
        // Both streams go to the one write end, so the output is a single interleaved text.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        // Only the two duplicates keep the write end open; the read end has no use in the child.
        close(fds[0]);
        close(fds[1]);
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        // Entries apply in order, so a later entry for a name wins; putenv keeps the string's own
        // buffer, which lives until exec replaces the process.
        for (const std::string& e : env) {
            if (!e.empty() && e[0] == '-') unsetenv(e.c_str() + 1);
            else putenv(const_cast<char*>(e.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // execvp returns only when it failed; 127 marks a program not started.
        _exit(127);
    }
    // With the parent's write end closed, read sees end of file once the child's copies close.
    close(fds[1]);
    m_fd = fds[0];
    // Non-blocking, so Drain's read loop ends with -1 when nothing more is waiting instead of
    // hanging.
    fcntl(m_fd, F_SETFL, O_NONBLOCK);
}

TestProcess::~TestProcess()
{
    // -2 means still unreaped: the child is killed and reaped so that none outlives the test.
    if (m_pid > 0 && m_status == -2) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
}

void TestProcess::Drain(int timeoutMs)
{
    if (m_fd < 0) return;
    pollfd p{m_fd, POLLIN, 0};
    // Waits up to timeoutMs for the first bytes, then reads until the pipe is empty or closed.
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        m_output.append(buffer, static_cast<size_t>(n));
    }
}

bool TestProcess::WaitForOutput(const std::string& text, double timeoutSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < end) {
        Drain(50);
        if (m_output.find(text) != std::string::npos) return true;
        // A child that has exited gets one last Drain(0) for what it wrote just before, and the
        // answer is final.
        if (m_status == -2) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                Drain(0);
                return m_output.find(text) != std::string::npos;
            }
        }
    }
    return false;
}

void TestProcess::Signal(int signal)
{
    if (m_pid > 0 && m_status == -2) kill(m_pid, signal);
}

int TestProcess::Wait(double timeoutSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // Draining while waiting keeps the pipe from filling, which would block the child in write and
    // keep it from exiting.
    while (m_status == -2 && std::chrono::steady_clock::now() < end) {
        Drain(50);
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) m_status = status;
    }
    // Timed out: killed, reaped, and m_status set to -1 so that the destructor does not kill it
    // again.
    if (m_status == -2) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_status = -1;
        return -1;
    }
    Drain(0);
    if (WIFEXITED(m_status)) return WEXITSTATUS(m_status);
    // A child ended by SIGKILL gives 128 + 9 = 137.
    if (WIFSIGNALED(m_status)) return 128 + WTERMSIG(m_status);
    return -1;
}

const std::string& TestProcess::Output()
{
    // Drains first, so the text holds what is in the pipe now.
    Drain(0);
    return m_output;
}

std::string RunAndCapture(const std::vector<std::string>& argv, int* exitCode, double timeoutSeconds)
{
    // An empty working folder keeps the caller's, with no extra environment.
    TestProcess p(argv, "");
    // Wait drains as it goes, so Output holds everything the command wrote.
    const int rc = p.Wait(timeoutSeconds);
    if (exitCode) *exitCode = rc;
    return p.Output();
}

std::vector<std::string> GameEnvironment(const std::vector<std::string>& extra)
{
    // Under the sanitizers the game is judged by its exit code without a
    // leak check: LeakSanitizer's own tracer now and then crashes at exit
    // ("Tracer caught signal 11") and turns a clean exit into code 1. Leaks
    // are the unit tests' to find.
    std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0"};
    // Extra entries come after, so an ASAN_OPTIONS among them replaces this one.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}
