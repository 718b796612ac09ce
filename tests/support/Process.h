#pragma once
#include <string>
#include <vector>

// Runs a program for end-to-end tests: its stderr and stdout are captured
// into one text, read while it runs.
class TestProcess {
public:
    TestProcess(const std::vector<std::string>& argv, const std::string& workingDir,
                const std::vector<std::string>& env = {});  // "NAME=value", or "-NAME" to unset
    ~TestProcess();

    // Waits until the output holds text; false after timeoutSeconds.
    bool WaitForOutput(const std::string& text, double timeoutSeconds);
    void Signal(int signal);
    // The exit code, or -1 when it did not exit in time (it is then killed),
    // or 128 + signal when a signal ended it.
    int Wait(double timeoutSeconds);
    const std::string& Output();
    int Pid() const { return m_pid; }

private:
    void Drain(int timeoutMs);

    int m_pid = -1;
    int m_fd = -1;
    std::string m_output;
    int m_status = -2;
};

// Runs a shell-free command to completion and answers its output.
std::string RunAndCapture(const std::vector<std::string>& argv, int* exitCode = nullptr,
                          double timeoutSeconds = 30);

// The environment for running the game in end-to-end tests, plus extra.
// Under the sanitizers the game runs without a leak check, so that its exit
// code is its own.
std::vector<std::string> GameEnvironment(const std::vector<std::string>& extra = {});
