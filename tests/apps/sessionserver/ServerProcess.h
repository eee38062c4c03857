#pragma once
// The session server binary as a child process, with its output in a file,
// and a settings file for it on loopback beside a test's backend.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/backend/TestDeployment.h"
#include "platform/core/Reflection.h"

namespace enettest {

// Runs the server binary with its output in a file.
struct ServerProcess {
    pid_t pid = -1;
    std::string outPath;
    ServerProcess(const std::vector<std::string>& args, std::string out) : outPath(std::move(out)) {
        pid = fork();
        if (pid == 0) {
            int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            std::string exe = VAYLE_SESSIONSERVER;
            argv.push_back(exe.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    // Until the server logs that it listens (at most ten seconds).
    bool WaitListening() const {
        for (int i = 0; i < 2000; ++i) {
            if (Output().find("listening") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::string Output() const {
        std::ifstream in(outPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The exit code, or -1 when it did not end in time.
    int Wait(int maxMs) {
        for (int i = 0; i < maxMs / 5; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Writes a settings file for a server on loopback at `udp` and `tcp` that
// checks accounts with the backend at `backendOrigin`; the certificate and
// key lie beside it as "cert.pem" and "key.pem".
inline void WriteServerSettings(const std::string& path, int udp, int tcp, const std::string& backendOrigin) {
    std::ofstream(path) << "{\"certificate\": \"cert.pem\", \"key\": \"key.pem\", \"udpListen\": \"127.0.0.1:" << udp
                        << "\", \"frontDoorListen\": \"127.0.0.1:" << tcp << "\", \"token\": "
                        << plat::Json(testing_support::kTestToken).dump() << ", \"backendBase\": \""
                        << backendOrigin << "\", \"appName\": \"Vayle\"}";
}

}  // namespace enettest
