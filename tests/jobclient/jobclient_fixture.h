// The remote batch client in a temporary installation, the fake remote batch server started from
// a plan, and the client's form on a virtual event-loop clock with a scripted front end.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ParamUI.h"
#include "clientpanel.h"
#include "clock/clock.h"
#include "forms/forms.h"
#include "jobrunner_fixture.h"
#include "process/process.h"
#include "test_util.h"

namespace jc_test {

namespace fs = std::filesystem;
using jr_test::Install;
using jr_test::write_text;

inline std::string read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// The fake server, started from a plan; stopped (with its process group) at the end.
struct FakeServer {
    kz_test::TempDir dir;
    kz::pf::Process proc;
    int port = 0;
    explicit FakeServer(const std::string& plan) {
        write_text(dir.file("plan"), plan);
        fs::create_directories(dir.file("store"));
        std::string err;
        EXPECT_TRUE(proc.start({std::string(KZ_FAKES_DIR) + "/fake_batch_server", dir.file("port"), dir.file("plan"),
                                dir.file("store")},
                               "", false, &err))
            << err;
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::ifstream f(dir.file("port"));
            if (!(f >> port)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GT(port, 0);
    }
    ~FakeServer() { proc.stop(kz::pf::system_clock(), 1000); }
    std::string store(const std::string& name) const { return dir.path() + "/store/" + name; }
    std::vector<std::string> commands() const { return split_lines(read_all(store("commands.log"))); }
    // Waits (briefly, in real time) until the log holds a line; the fake writes it after the
    // client's bytes arrive.
    bool saw(const std::string& line, int max_ms = 5000) const {
        for (int waited = 0; waited <= max_ms; waited += 10) {
            for (const auto& l : commands())
                if (l == line) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Waits (briefly, in real time) until the log holds at least n lines.
    bool saw_lines(size_t n, int max_ms = 5000) const {
        for (int waited = 0; waited <= max_ms; waited += 10) {
            if (commands().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

// The client's main form. net_virtual: the socket waits run on a virtual clock of their own, so
// a silent server's 30 seconds pass at once.
struct Client {
    kz::pf::VirtualClock clock;
    kz::pf::VirtualClock net_clock;
    kz::forms::EventLoop loop{clock};
    kz::forms::ScriptedFrontEnd front{&loop};
    TParameterUI param{front};
    std::unique_ptr<jobclient::TMainForm> form;
    explicit Client(const Install& in, bool net_virtual = false) {
        form = std::make_unique<jobclient::TMainForm>(front, loop, in.exe, &param,
                                                      net_virtual ? &net_clock : &kz::pf::system_clock());
        if (!form->start_failed) form->show();
    }
    jobclient::TMainForm* operator->() { return form.get(); }
    // Types the server into the edits and connects.
    void connect(int port, const std::string& host = "127.0.0.1") {
        form->ServerStr.replace_typed(host);
        form->PortStr.replace_typed(std::to_string(port));
        form->ConnectBtn.click();
    }
    std::vector<std::string> boxes() const { return front.texts(); }
    std::string last_box() const { return front.boxes.empty() ? std::string() : front.boxes.back().text; }
};

}  // namespace jc_test
